# The two commands of the README. Both start with scripts/setup, so a fresh machine needs nothing else.
JOBS ?= 2
GEN := -G Ninja

.PHONY: run test setup build-release build-debug clean

setup:
	./scripts/setup

build-release: setup
	cmake -S . -B build/release $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_BUILD_TESTS=OFF
	cmake --build build/release -j$(JOBS) --target lumora_app

run: build-release
	./build/release/src/cli/lumora

build-debug: setup
	cmake -S . -B build/debug $(GEN) -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON -DLUMORA_BUILD_TESTS=ON
	cmake --build build/debug -j$(JOBS)

test: build-debug
	cd build/debug && ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf build
