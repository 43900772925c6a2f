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

clean:
	rm -rf build
