# Entry point: every target installs what it needs, configures, builds and runs.
JOBS ?= $(shell nproc)

.PHONY: all demo test test-host build-host bench clean

all: build-host

build-host:
	scripts/install-deps.sh build test
	cmake --preset host
	cmake --build --preset host -j $(JOBS)

demo: build-host
	scripts/demo.sh build/host

test: test-host

test-host: build-host
	ctest --preset host -j $(JOBS)

# Every benchmark, optimised, each printing its ratios.
bench:
	scripts/install-deps.sh build test bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	for b in build/bench/bin/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf build
