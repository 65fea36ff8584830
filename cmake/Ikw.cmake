# Helpers shared by every folder of the tree.

# GoogleTest from Debian's sources, built with the same compiler as the code.
macro(ikw_add_googletest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
endmacro()

# Test programs of the cross build run under wine64 in a prefix owned by the
# build folder; nothing touches the user's own prefix.
macro(ikw_setup_wine)
  set(IKW_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_SOURCE_DIR}/tools/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  if(IKW_ARCH STREQUAL "x64")
    add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-prefix.sh ${CMAKE_BINARY_DIR}/wine-run.sh)
    set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
  endif()
endmacro()

# ikw_add_gtest(<name> SOURCES <files...> [LIBS <libs...>] [DEPENDS <targets...>])
# A GoogleTest program. The 64-bit build runs it under Wine, the native build
# runs it directly. 32-bit code cannot run on the build machines, so the
# 32-bit build leaves test programs out of its default build (its product
# code and export tables are still built and checked).
function(ikw_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(IKW_ARCH STREQUAL "x86")
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${name} ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  # Test programs need no optimisation; on a 2-core machine it halves the build.
  if(NOT IKW_ARCH STREQUAL "native")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  target_compile_definitions(${name} PRIVATE IKW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(IKW_ARCH STREQUAL "native")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  elseif(IKW_ARCH STREQUAL "x64")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
  endif()
endfunction()

# Copies a deliverable into out/<arch>/ after each build.
function(ikw_deliver target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${IKW_OUT_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${IKW_OUT_DIR}/
    VERBATIM)
endfunction()

# A test that compares a DLL's export table (names and ordinals) with its
# .def file. It reads the file with objdump, so it runs for both architectures.
function(ikw_check_exports target deffile)
  add_test(NAME exports_${target}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check-exports.sh $<TARGET_FILE:${target}> ${deffile})
endfunction()

# ikw_dll(<target>): every library with code, of the package and of the
# stand-ins. Hosts load and free them per print job, thousands of times in one
# process, so a load and free must leave nothing behind:
# - the C++ run-time's exception reserve is given back at unload
#   (support/DllRuntimeRelease.cpp);
# - no function-local static with a thread-safe guard: with the toolchain's
#   POSIX thread model the guard goes through the statically linked thread
#   run-time, which keeps a thread-local slot, an event and a thread handle
#   at every load and after about a thousand loads cannot get another slot.
#   Such a static makes the link fail with an undefined reference to
#   __wrap___cxa_guard_acquire: use a namespace-scope object (built at load,
#   under the loader lock) or InitOnceExecuteOnce instead;
# - no thread_local variable: the toolchain emulates them through the same
#   thread run-time, with the same slot and handles left at every load. The
#   build fails after the link when the library has one of its own
#   (tools/check-tls.sh): use CThreadSlot (support/ThreadSlot.h) instead.
function(ikw_dll target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/support/DllRuntimeRelease.cpp)
  target_link_options(${target} PRIVATE -Wl,--wrap=__cxa_guard_acquire)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check-tls.sh ${CMAKE_NM} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# A test that a program exports nothing and imports from exactly the
# libraries of a list (tools/check-imports.sh), for both architectures.
function(ikw_check_imports target listfile)
  add_test(NAME imports_${target}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check-imports.sh $<TARGET_FILE:${target}> ${listfile})
endfunction()

# Version of the package's own binaries (their version resources).
set(IKW_PRODUCT_VERSION 3.10.0.0)

# ikw_version_info(<target> <description> [VERSION <a.b.c.d>] [PRODUCT <name>])
# Gives the target a version resource (cmake/VersionInfo.rci): the package's
# version unless VERSION names another (stand-ins carry versions of their
# own, which the version dialog's tests read back).
function(ikw_version_info target description)
  cmake_parse_arguments(V "" "VERSION;PRODUCT" "" ${ARGN})
  if(NOT V_VERSION)
    set(V_VERSION ${IKW_PRODUCT_VERSION})
  endif()
  if(NOT V_PRODUCT)
    set(V_PRODUCT "Printer monitoring package")
  endif()
  string(REPLACE "." "," numbers ${V_VERSION})
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    set(file_type VFT_APP)
  else()
    set(file_type VFT_DLL)
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  file(GENERATE OUTPUT ${script} CONTENT
"#define IKW_VI_NUMBERS ${numbers}
#define IKW_VI_TEXT \"${V_VERSION}\"
#define IKW_VI_DESCRIPTION \"${description}\"
#define IKW_VI_FILE_NAME \"$<TARGET_FILE_NAME:${target}>\"
#define IKW_VI_FILE_TYPE ${file_type}
#define IKW_VI_PRODUCT \"${V_PRODUCT}\"
#include \"${CMAKE_SOURCE_DIR}/cmake/VersionInfo.rci\"
")
  target_sources(${target} PRIVATE ${script})
endfunction()
