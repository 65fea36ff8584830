// Every library of the package and of the stand-ins, loaded and freed over
// and over in one process, as a host that loads a driver's libraries per
// print job does: each cycle gives back every slot, handle and heap block.
#include "DriverFixture.h"
#include "ProcessFootprint.h"
#include <gtest/gtest.h>
#include <string>

namespace {

#ifdef _WIN64
const wchar_t kMonitor[] = L"ikwmon64.dll";
const wchar_t kRegModule[] = L"TVREGMOD.DLL";
#else
const wchar_t kMonitor[] = L"ikwmon32.dll";
const wchar_t kRegModule[] = L"TVREGM32.DLL";
#endif

// Heap the measuring itself may take now and then; a library that kept
// anything per load would exceed it many times over.
constexpr SIZE_T kHeapSlack = 16 * 1024;

struct Library
{
    const wchar_t* file;
    int cycles;
};

class DllRuntimeRelease : public ::testing::TestWithParam<Library>
{
};

TEST_P(DllRuntimeRelease, LoadAndFreeLeaveNothingBehind)
{
    const std::wstring path = CDriverFixture::ProgramDir() + L"\\" + GetParam().file;
    // The first load may set up what the process keeps anyway.
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(nullptr, module) << Narrow(path) << " error " << GetLastError();
    ASSERT_TRUE(FreeLibrary(module));

    const ProcessFootprint before = ProcessFootprint::Take();
    int cycle = 0;
    for (; cycle < GetParam().cycles; ++cycle) {
        module = LoadLibraryW(path.c_str());
        if (!module)
            break;
        FreeLibrary(module);
    }
    const ProcessFootprint after = ProcessFootprint::Take();
    ASSERT_EQ(GetParam().cycles, cycle) << "load failed, error " << GetLastError();
    EXPECT_EQ(before.nextTlsSlot, after.nextTlsSlot) << "thread-local slots left behind";
    EXPECT_EQ(before.nextHandle, after.nextHandle) << "handles left behind";
    EXPECT_LE(after.heapBytes, before.heapBytes + kHeapSlack)
        << "heap left behind: " << (after.heapBytes - before.heapBytes) << " bytes";
}

// The monitor library past the point (about 1,085 loads) where a slot per
// load used up the process's slots; the others long enough to show any
// per-load leak.
INSTANTIATE_TEST_SUITE_P(
    Libraries, DllRuntimeRelease,
    ::testing::Values(Library{kMonitor, 1100}, Library{L"lvcore.dll", 200}, Library{L"lvres.dll", 200},
                      Library{L"QBAPI.DLL", 200}, Library{L"qbapi_nosend.dll", 200}, Library{L"qbapi_noenv.dll", 200},
                      Library{L"qbapi_initfail.dll", 200}, Library{kRegModule, 200}, Library{L"RMNO20.DLL", 200},
                      Library{L"RMNO11.DLL", 200}, Library{L"tvipgi10.dll", 200}, Library{L"pgsim2.dll", 200},
                      Library{L"PRNSIM.DLL", 200}, Library{L"IKWRES_ENU.DLL", 200}, Library{L"IKWRES_JPN.DLL", 200},
                      Library{L"IKWBMP.DLL", 200}, Library{L"UTILSIM.DLL", 200}, Library{L"UTILNOWND.DLL", 200},
                      Library{L"UTILNONE.DLL", 200}, Library{L"GTSIM.DLL", 200}, Library{L"GTSIMNOFREE.DLL", 200}),
    [](const ::testing::TestParamInfo<Library>& info) {
        std::string name;
        for (const wchar_t* c = info.param.file; *c; ++c)
            name += iswalnum(*c) ? static_cast<char>(*c) : '_';
        return name;
    });

} // namespace
