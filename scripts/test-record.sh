#!/usr/bin/env bash
# Within make test (TARSEL_TEST_RUN names the run's directory; elsewhere it
# does nothing): keeps how one suite went for scripts/test-summary.sh, its
# exit status, its time, and what its output counted: CTest's closing line
# and the tests it lists as skipped, or the sum of the ARM guest's tables
# lines.
#   scripts/test-record.sh SUITE STATUS SECONDS OUTPUT
set -euo pipefail
suite=$1 status=$2 seconds=$3 output=$4
[ -n "${TARSEL_TEST_RUN:-}" ] || exit 0
# Passed, failed and skipped, from the last CTest summary in the output or
# from every tables line.
counts=$(awk '
    /^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$/ {
        total = $NF; failed = $4; skipped = 0; found = 1
    }
    /^\t *[0-9]+ - .* \(Skipped\)$/ { skipped++ }
    /^armhf tables: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$/ {
        total += $3 + $5 + $7; failed += $5; skipped += $7; found = 1
    }
    END { if (found) print total - failed - skipped, failed, skipped }
' "$output")
mkdir -p "$TARSEL_TEST_RUN"
echo "$status $seconds $counts" >"$TARSEL_TEST_RUN/$suite"
