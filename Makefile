# make build  - installs what is missing, builds x86-64, 32-bit x86 and the native core
# make test   - builds, then runs every test (Windows programs under wine64)
# make demo   - builds, then runs the package's main job
# make simprinter - only what tools/simprinter.sh and the example caller run (64-bit)
# make bench  - the weave benchmark, natively and under Wine (RUNS=n runs a case)
JOBS ?= $(shell nproc)
BUILD := build
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps build simprinter test demo bench clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD)/x64 $(CMAKE_FLAGS) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
	cmake --build $(BUILD)/x64 -j $(JOBS)
	cmake -S . -B $(BUILD)/x86 $(CMAKE_FLAGS) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake
	cmake --build $(BUILD)/x86 -j $(JOBS)
	cmake -S . -B $(BUILD)/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIKW_NATIVE=ON
	cmake --build $(BUILD)/native -j $(JOBS)
	cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIKW_NATIVE=ON -DIKW_NATIVE_KIND=fuzz \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD)/fuzz -j $(JOBS)

simprinter: deps
	cmake -S . -B $(BUILD)/x64 $(CMAKE_FLAGS) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
	cmake --build $(BUILD)/x64 -j $(JOBS) --target simprinter ExampleCaller

test: build
	tools/run-tests.sh $(BUILD) $(JOBS)

demo: build
	tools/demo.sh $(BUILD)

RUNS ?= 5
bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DIKW_NATIVE=ON -DIKW_NATIVE_KIND=bench
	cmake --build $(BUILD)/bench -j $(JOBS) --target LvBench
	cmake -S . -B $(BUILD)/x64 $(CMAKE_FLAGS) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
	cmake --build $(BUILD)/x64 -j $(JOBS) --target LvBench
	tools/bench.sh $(BUILD) $(RUNS)

clean:
	rm -rf $(BUILD) out
