#!/usr/bin/env bash
# A test preset's suite, then one line for each reason tests were skipped
# for, with how many were (scripts/skipped-tests.sh), and, within make test,
# its counts kept for the closing line (scripts/test-record.sh). The exit
# status is CTest's.
#   scripts/run-suite.sh PRESET BUILD_DIR [SUITE]   (SUITE: the record's name)
set -uo pipefail
preset=$1 build=$2 suite=${3:-$1}
here=$(cd "$(dirname "$0")" && pwd)
output=$(mktemp)
trap 'rm -f "$output"' EXIT
start=$SECONDS
ctest --preset "$preset" -j "${JOBS:-$(nproc)}" | tee "$output"
status=${PIPESTATUS[0]}
"$here/skipped-tests.sh" "$build"
"$here/test-record.sh" "$suite" "$status" $((SECONDS - start)) "$output"
exit "$status"
