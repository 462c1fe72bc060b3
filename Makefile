# The two entry points of the README. Both install what is missing first.
.PHONY: setup build pages run test bench headless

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

headless: build
	./build/tandlet-headless

test: build
	cd build && ctest --output-on-failure -j $(JOBS)
	@if [ -f frontend/package.json ]; then npm --prefix frontend test; fi

bench: build
	./scripts/bench
