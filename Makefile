# The commands a person types. Each bootstraps the Debian packages it needs first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all demo test bench fuzz format clean

all: test

build/release/build.ninja:
	./scripts/bootstrap.sh
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOLVA_TESTS=OFF $(CMAKE_FLAGS)

demo: build/release/build.ninja
	./scripts/bootstrap.sh
	cmake --build build/release -j $(JOBS) --target nolva-demo
	./build/release/demo/nolva-demo

test:
	./scripts/bootstrap.sh
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNOLVA_SANITIZE=ON -DNOLVA_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)
	./scripts/fuzz-smoke.sh

bench:
	./scripts/bootstrap.sh libenet-dev
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOLVA_TESTS=OFF -DNOLVA_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build/bench -j $(JOBS)
	./scripts/run-bench.sh build/bench

fuzz:
	./scripts/bootstrap.sh clang libclang-rt-dev
	CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOLVA_TESTS=OFF -DNOLVA_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	./scripts/run-fuzz.sh build/fuzz $${FUZZ_SECONDS:-60}

format:
	find kit platform devserver demo tests bench fuzz Plugins -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
