#!/usr/bin/env bash
# make test's closing lines: scripts/test-record.sh over a CTest run's output
# and the ARM guest's, as they print them, then scripts/test-summary.sh. The
# totals add every suite's; a suite without counts, or a failure outside the
# suites, counts as one failed; a suite make never reached is said not run;
# the closing line is last, in the form "make test: N passed, N failed, N
# skipped".
#   test_summary_test.sh SCRIPTS_DIR
set -euo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARSEL_TEST_RUN=$work/run
mkdir -p "$TARSEL_TEST_RUN"
date +%s >"$TARSEL_TEST_RUN/start"

# CTest's end of a run with one failed and two skipped of 12, after a
# test's own output that looks like a summary.
printf '%s\n' "50% tests passed, 1 tests failed out of 2" "    Start 1: A.B" \
    "83% tests passed, 1 tests failed out of 12" "" "Total Test time (real) =   1.00 sec" "" \
    "The following tests did not run:" $'\t  3 - A.Skipped (Skipped)' \
    $'\t 11 - B.Skipped (Skipped)' "" "The following tests FAILED:" $'\t  7 - A.Failed (Failed)' \
    >"$work/host.out"
printf '%s\n' "1 skipped: need real root" "armhf tables: 80 passed, 0 failed, 2 skipped" \
    >"$work/tables.out"
echo "guest: no virtio console" >"$work/guest.out"
"$scripts/test-record.sh" host 8 125 "$work/host.out"
"$scripts/test-record.sh" armhf-driver 0 61 "$work/tables.out"
"$scripts/test-record.sh" driver 125 9 "$work/guest.out"

fail() {
    printf '%s; the summary was:\n%s\n' "$1" "$summary"
    exit 1
}
expect_line() {
    grep -qxF -- "$1" <<<"$summary" || fail "no line '$1'"
}

summary=$("$scripts/test-summary.sh" "$TARSEL_TEST_RUN" 8 host armhf driver armhf-driver)
expect_line "  host:                   9 passed, 1 failed, 2 skipped, 2 min 5 s"
expect_line "  armhf, qemu-user:   not run"
expect_line "  driver guest:       no result (status 125), counted as 1 failed, 9 s"
expect_line "  ARM guest tables:      80 passed, 0 failed, 2 skipped, 1 min 1 s"
[ "$(tail -n 1 <<<"$summary")" = "make test: 89 passed, 2 failed, 4 skipped" ] ||
    fail "closing line"

# A build that failed before any suite ran: the run failed, so one failed.
rm "$TARSEL_TEST_RUN"/{host,driver,armhf-driver}
summary=$("$scripts/test-summary.sh" "$TARSEL_TEST_RUN" 2 host armhf)
[ "$(tail -n 1 <<<"$summary")" = "make test: 0 passed, 1 failed, 0 skipped" ] ||
    fail "closing line of a failed build"

# Outside make test nothing is recorded.
unset TARSEL_TEST_RUN
"$scripts/test-record.sh" host 0 1 "$work/host.out"
[ ! -e "$work/run/host" ] || fail "a record outside make test"
