# The two commands of the README. Both start with scripts/setup, so a fresh machine needs nothing else.
JOBS ?= 2
GEN := -G Ninja

.PHONY: run test fuzz setup build-release build-debug build-fuzz clean

setup:
	./scripts/setup

build-release: setup
	cmake -S . -B build/release $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_BUILD_TESTS=OFF
	cmake --build build/release -j$(JOBS) --target lumora_app

run: build-release
	./build/release/src/cli/lumora

build-debug: setup
	cmake -S . -B build/debug $(GEN) -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON -DLUMORA_BUILD_TESTS=ON -DLUMORA_BUILD_BENCH=ON
	cmake --build build/debug -j$(JOBS)

test: build-debug
	cd build/debug && ctest --output-on-failure -j$(JOBS)

# libFuzzer targets (clang 16) in build/fuzz, each run FUZZ_SECONDS from the seeds in fuzz/corpus;
# fails when any target finds a crash, hang or leak.
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= clang++-16
FUZZ_CC ?= clang-16

build-fuzz: setup
	CC=$(FUZZ_CC) CXX=$(FUZZ_CXX) cmake -S . -B build/fuzz $(GEN) -DCMAKE_BUILD_TYPE=Debug \
		-DLUMORA_FUZZ=ON -DLUMORA_BUILD_TESTS=OFF
	cmake --build build/fuzz -j$(JOBS)

fuzz: build-fuzz
	./scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
