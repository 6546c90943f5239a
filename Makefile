# The two commands a user needs:
#   make run    install the packages, build, build the demo installation build/demo,
#               and start StoreAdmin on it
#   make test   install the packages, build, and run every test
# Others: make build, make demo, make bench, make clean.

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run demo bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@$(BUILD)/bin/mkinstall --demo $(BUILD)/demo

run: demo
	@scripts/run-demo.sh $(BUILD)/demo

bench: build
	@scripts/run-benchmarks.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD)
