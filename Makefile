# The two commands a user needs:
#   make run    install the packages, build, build the demo installation build/demo,
#               and start StoreAdmin on it
#   make test   install the packages, build, and run every test
# Others: make build, make demo, make bench, make clean. `make run` and `make demo`
# build only what the demo runs (the CMake target demo_deps); `make test` and
# `make build` build everything, test programs included; `make bench` the benchmarks.

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build build-demo build-bench test run demo bench clean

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

clean:
	rm -rf $(BUILD)
