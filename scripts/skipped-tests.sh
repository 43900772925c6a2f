#!/usr/bin/env bash
# After a CTest run in BUILD_DIR: one line for each reason tests were skipped
# for, with how many were, each test counted once however often it ran. A
# skip's reason is the first line of its message, which the tests take from
# one list (tests/support/include/testsupport/skip_reason.h).
#   scripts/skipped-tests.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: scripts/skipped-tests.sh BUILD_DIR}
log="$build/Testing/Temporary/LastTest.log"
if [ ! -f "$log" ]; then
    echo "skipped-tests: no test log in $build" >&2
    exit 1
fi

# GoogleTest writes "FILE:LINE: Skipped", then the message, then the
# "[  SKIPPED ]" line; a message may be missing.
lines=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); next }
    reason_next {
        reason_next = 0
        reason = /^\[  SKIPPED \]/ ? "no reason given" : $0
        if (!(test in counted)) { counted[test] = 1; count[reason]++ }
        next
    }
    /:[0-9]+: Skipped$/ { reason_next = 1 }
    END { for (reason in count) printf "%d skipped: %s\n", count[reason], reason }
' "$log" | sort -rn)

if [ -z "$lines" ]; then
    echo "$build: no test skipped"
else
    echo "$build: skipped tests, by reason:"
    echo "$lines"
fi
