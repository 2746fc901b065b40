# `make run` builds and starts the program; `make test` builds with sanitizers and runs every test.
# Both install the Debian packages they need first (scripts/setup does nothing when all are there).
JOBS ?= $(shell nproc)
# A compiler cache, where the machine has one, makes rebuilds of other checkouts cheap.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache,)
CTEST_JOBS ?= $(JOBS)

.PHONY: run test build bench setup clean

setup:
	@./scripts/setup

build: setup
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBW_TESTS=OFF $(LAUNCHER) >/dev/null
	@cmake --build build/release --parallel $(JOBS) --target showcraft

run: build
	./build/release/bin/showcraft

# Tests build with line tables only (-g1): sanitizer reports keep file and line, and the build is a
# fifth quicker than with full debug information. The benchmarks are compiled too (not run), against
# the libraries the tests already built, so a benchmark that stops compiling fails the test build.
test: setup
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DBW_SANITIZE=ON -DBW_BENCH=ON $(LAUNCHER) >/dev/null
	@cmake --build build/test --parallel $(JOBS)
	@./scripts/run-tests build/test $(CTEST_JOBS)

bench: setup
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBW_TESTS=OFF -DBW_BENCH=ON >/dev/null
	@cmake --build build/bench --parallel $(JOBS)
	@failed=""; for b in build/bench/bin/*Bench; do \
		[ -x "$$b" ] || continue; \
		./scripts/with-display "$$b" || failed="$$failed $$(basename "$$b")"; \
	done; \
	if [ -n "$$failed" ]; then echo "Benchmarks that did not exit 0:$$failed" >&2; exit 1; fi

clean:
	rm -rf build
