# Entry point: every target installs what it needs, configures, builds and runs.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The test preset of the host suite: CI runs host-repeated.
HOST_TESTS ?= host

.PHONY: all demo test test-host test-armhf test-driver test-armhf-driver build-host sanitize fuzz bench lint package clean

# A test preset's suite, then one line for each reason tests were skipped
# for, with how many were; the status is CTest's. The third word names the
# suite in make test's closing lines.
run_suite = JOBS=$(JOBS) scripts/run-suite.sh $(1) $(2) $(3)

all: build-host

build-host:
	scripts/install-deps.sh build test
	cmake --preset host
	cmake --build --preset host -j $(JOBS)

# Only what the demo runs, the programs and the module, built without the
# tests (the demo preset), so that no test package is needed.
demo:
	scripts/install-deps.sh build demo
	cmake --preset demo
	cmake --build --preset demo -j $(JOBS)
	scripts/demo.sh build/demo

# The host suite, then the same suite built for 32-bit ARM and run under qemu,
# then the tests labelled driver in a guest with the kernel's Binder driver,
# and the armhf build's scenario tables in a 32-bit ARM guest. Then a line
# for each suite with its counts and time, and the closing line with the
# totals (scripts/test-summary.sh); the status is that of the first failure.
TEST_SUITES = test-host test-armhf test-driver test-armhf-driver
test:
	@rm -rf build/test-run && mkdir -p build/test-run && date +%s >build/test-run/start
	@TARSEL_TEST_RUN=$(CURDIR)/build/test-run $(MAKE) --no-print-directory $(TEST_SUITES); \
	    status=$$?; scripts/test-summary.sh build/test-run $$status $(TEST_SUITES:test-%=%); \
	    exit $$status

test-host: build-host
	$(call run_suite,$(HOST_TESTS),build/host,host)

test-armhf: build-host
	scripts/install-deps.sh build test armhf
	cmake --preset armhf
	cmake --build --preset armhf -j $(JOBS)
	$(call run_suite,armhf,build/armhf,armhf)

# A guest that boots Debian's own kernel, emulated where the machine cannot
# run it otherwise (scripts/guest/). DRIVER_RUN=required makes a failure
# there fail the target; advisory reports it, and fails only when no guest
# runs the tests.
DRIVER_RUN ?= required
test-driver: build-host
	scripts/install-deps.sh guest
	@scripts/guest/announce build/guest
	scripts/guest/prepare build/guest
	JOBS=$(JOBS) DRIVER_RUN=$(DRIVER_RUN) scripts/guest/driver-tests build/guest

test-armhf-driver: test-armhf
	scripts/install-deps.sh guest guest-armhf
	@scripts/guest/announce build/guest-armhf armhf
	scripts/guest/prepare build/guest-armhf armhf
	JOBS=$(JOBS) DRIVER_RUN=$(DRIVER_RUN) scripts/guest/driver-tests build/guest-armhf

# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, then
# under ThreadSanitizer.
sanitize:
	scripts/install-deps.sh build test sanitize
	for preset in asan tsan; do \
	    cmake --preset $$preset && cmake --build --preset $$preset -j $(JOBS) && \
	    $(call run_suite,$$preset,build/$$preset) || exit 1; \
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
# build/bench/*_bench.txt, and the plots in build/bench/*.svg; the driver's in
# a guest, beside the stand-in there.
bench:
	scripts/install-deps.sh build test bench guest
	scripts/guest/prepare build/guest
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
