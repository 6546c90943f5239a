# The two commands a user needs:
#   make run    install the packages, build, build the demo installation build/demo,
#               and start StoreAdmin on it
#   make test   install the packages, build, and run every test
# Others: make build, make demo, make bench, make clean. `make run` and `make demo`
# build only what the demo runs (the CMake target demo_deps); `make test` and
# `make build` build everything, test programs included; `make bench` the benchmarks.
# Checks: make asan   the sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer)
#                     in build-asan, and every test run on it
#         make fuzz   the fuzz targets in build-fuzz (needs clang; see the README)

BUILD ?= build
JOBS ?= $(shell nproc)
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# A fault stops the program that meets it and fails its test, with its stack.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

.PHONY: all deps configure build build-demo build-bench test run demo bench clean asan fuzz

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target demo_deps

build-bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build-demo
	@$(BUILD)/bin/mkinstall --demo $(BUILD)/demo

run: demo
	@scripts/run-demo.sh $(BUILD)/demo

bench: build-bench
	@scripts/run-benchmarks.sh $(BUILD)/bin

asan: deps
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja -DSA_ASAN=ON
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz: deps
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang (apt-get install clang)"; exit 1; }
	@test -f $(FUZZ_BUILD)/build.ninja || cmake -S . -B $(FUZZ_BUILD) -G Ninja -DSA_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
