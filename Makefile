# The two entry points of the README. Both install what is missing first.
.PHONY: setup build pages run test bench headless fuzz

JOBS ?= $(shell nproc)

setup:
	./scripts/setup

pages: setup
	@if [ -f frontend/package.json ]; then npm --prefix frontend run build; fi

build: setup pages
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	./scripts/run-app

HEADLESS_STATE ?= $(or $(XDG_STATE_HOME),$(HOME)/.local/state)/tandlet-headless

headless: build
	mkdir -p "$(HEADLESS_STATE)/config" "$(HEADLESS_STATE)/data"
	./build/tandlet-headless --config-dir "$(HEADLESS_STATE)/config" --data-dir "$(HEADLESS_STATE)/data"

test: build
	cd build && ctest --output-on-failure -j $(JOBS)
	@if [ -f frontend/package.json ]; then npm --prefix frontend test; fi
	JOBS=$(JOBS) tests/fuzz/run-fuzz --smoke

# Every fuzz target in turn (or those in FUZZ_TARGETS), FUZZ_SECONDS each (60 unless given)
# or FUZZ_RUNS runs each.
fuzz: setup
	JOBS=$(JOBS) tests/fuzz/run-fuzz \
	  $(if $(FUZZ_RUNS),--runs $(FUZZ_RUNS),--seconds $(or $(FUZZ_SECONDS),60)) $(FUZZ_TARGETS)

bench: build
	./scripts/bench
