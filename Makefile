# The two entry points of the README. Both install what is missing first: `run` what
# building and running need, `test` the test tools as well (scripts/setup --tests).
.PHONY: setup setup-tests pages compile build run test test-back-end test-pages test-fuzz \
        test-package fuzz bench headless package

JOBS ?= $(shell nproc)

setup:
	./scripts/setup

setup-tests:
	./scripts/setup --tests

# The pages are built again only when something they are built or type-checked from (a file
# or folder) is newer than the last build.
PAGE_INPUTS := $(shell find frontend/src frontend/dev frontend/tests 2>/dev/null) \
  $(wildcard $(addprefix frontend/,index.html package.json package-lock.json tsconfig.json \
                                   vite.config.ts))

pages: frontend/dist/index.html

frontend/dist/index.html: $(PAGE_INPUTS)
	@if [ -f frontend/package.json ]; then npm --prefix frontend run build; fi

# The build itself, for targets whose set-up has run: built as the package is (see
# scripts/package), so the package reuses these compiles.
compile: pages
	cmake -S . -B build -DCMAKE_BUILD_TYPE=None -DTANDLET_DISTRIBUTION_FLAGS=ON
	cmake --build build -j $(JOBS)

build: setup
	@$(MAKE) --no-print-directory compile

run: build
	./scripts/run-app

HEADLESS_STATE ?= $(or $(XDG_STATE_HOME),$(HOME)/.local/state)/tandlet-headless

headless: build
	mkdir -p "$(HEADLESS_STATE)/config" "$(HEADLESS_STATE)/data"
	./build/tandlet-headless --config-dir "$(HEADLESS_STATE)/config" --data-dir "$(HEADLESS_STATE)/data"

# Every test, a short pass of every fuzz target, and the Debian package built and checked
# (lintian, desktop-file-validate, appstreamcli). The back end's tests and the pages' run side
# by side, as both mostly wait (the desktop tests on their X server and buses, the page checks
# on Chromium); each one's output is printed whole when it ends.
test: setup-tests
	@$(MAKE) --no-print-directory compile
	@$(MAKE) --no-print-directory -j2 --output-sync=target test-back-end test-pages
	@$(MAKE) --no-print-directory test-fuzz
	@$(MAKE) --no-print-directory test-package

# The steps of `make test` after the build, each on its own.
test-back-end:
	cd build && ctest --output-on-failure -j $(JOBS)

test-pages:
	@if [ -f frontend/package.json ]; then npm --prefix frontend test; fi

test-fuzz:
	JOBS=$(JOBS) tests/fuzz/run-fuzz --smoke

test-package:
	JOBS=$(JOBS) ./scripts/package --check

# Every fuzz target in turn (or those in FUZZ_TARGETS), FUZZ_SECONDS each (60 unless given)
# or FUZZ_RUNS runs each; built with clang and the sanitizers in build-fuzz/.
fuzz: setup-tests
	JOBS=$(JOBS) tests/fuzz/run-fuzz \
	  $(if $(FUZZ_RUNS),--runs $(FUZZ_RUNS),--seconds $(or $(FUZZ_SECONDS),60)) $(FUZZ_TARGETS)

bench: setup-tests
	@$(MAKE) --no-print-directory compile
	./scripts/bench

# build-package/tandlet_<version>_<arch>.deb
package: setup
	@$(MAKE) --no-print-directory pages
	JOBS=$(JOBS) ./scripts/package
