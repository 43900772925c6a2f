# Entry point: every target installs what it needs, configures, builds and runs.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The test preset of the host suite: CI runs host-repeated.
HOST_TESTS ?= host

.PHONY: all demo test test-host test-armhf build-host sanitize fuzz bench lint package clean

all: build-host

build-host:
	scripts/install-deps.sh build test
	cmake --preset host
	cmake --build --preset host -j $(JOBS)

demo: build-host
	scripts/demo.sh build/host

# The host suite, then the same suite built for 32-bit ARM and run under qemu.
test: test-host test-armhf

test-host: build-host
	ctest --preset $(HOST_TESTS) -j $(JOBS)

test-armhf: build-host
	scripts/install-deps.sh build test armhf
	cmake --preset armhf
	cmake --build --preset armhf -j $(JOBS)
	ctest --preset armhf -j $(JOBS)

# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, then
# under ThreadSanitizer.
sanitize:
	scripts/install-deps.sh build test sanitize
	for preset in asan tsan; do \
	    cmake --preset $$preset && cmake --build --preset $$preset -j $(JOBS) && \
	    ctest --preset $$preset -j $(JOBS) || exit 1; \
	done

# Each libFuzzer target for FUZZ_SECONDS, from its seed corpus.
fuzz:
	scripts/install-deps.sh build test sanitize
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

# clang-tidy over the deliverables, the platform and its programs, and the
# layout of every source file against .clang-format.
lint: build-host
	scripts/install-deps.sh lint
	git ls-files 'service/*.cpp' 'bristane/*.cpp' 'platform/*.cpp' 'tools/*.cpp' | \
	    xargs -P $(JOBS) -n 4 clang-tidy -p build/host --quiet
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# Every benchmark, optimised: one table of their ratios, their whole output in
# build/bench/*_bench.txt, and the plots in build/bench/*.svg.
bench:
	scripts/install-deps.sh build test bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	bench/run.sh build/bench

# The Debian packages for amd64 and armhf (dpkg-buildpackage in a build
# chroot, with no network), each checked with lintian; the amd64 one tested
# by its autopkgtest, booted under systemd in a guest, and rebuilt byte for
# byte.
package:
	scripts/install-deps.sh armhf package
	JOBS=$(JOBS) scripts/package.sh

clean:
	rm -rf build
