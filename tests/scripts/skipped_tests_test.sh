#!/usr/bin/env bash
# scripts/skipped-tests.sh over a CTest log made by hand in CTest's layout:
# one line per reason, the most skipped first, each test counted once
# however often it ran, a skip without a message counted too, and passed
# tests not at all.
set -euo pipefail
script=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/Testing/Temporary"

# One test's entry in the log; the output's last lines as GoogleTest writes
# them.
entry() {
    local name=$1 output=$2
    cat <<ENTRY
1/5 Testing: $name
1/5 Test: $name
Command: "/build/bin/tests" "--gtest_filter=$name"
Directory: /build/tests
"$name" start time: Dec 19 04:00 UTC
Output:
----------------------------------------------------------
[ RUN      ] $name
$output
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
Test Passed.
"$name" end time: Dec 19 04:00 UTC
"$name" time elapsed: 00:00:00
----------------------------------------------------------

ENTRY
}
skipped() {
    printf '/src/a_test.cpp:12: Skipped\n%s[  SKIPPED ] %s (0 ms)' "$2" "$1"
}

{
    entry Other.Passes "[       OK ] Other.Passes (1 ms)"
    entry Root.One "$(skipped Root.One $'need real root\nuid 65534 is not mapped here\n')"
    entry Root.Two "$(skipped Root.Two $'need real root\n')"
    entry Root.One "$(skipped Root.One $'need real root\nuid 65534 is not mapped here\n')"
    entry Layout.Skips "$(skipped Layout.Skips $'check a 32-bit target\n')"
    entry Bare.Skips "$(skipped Bare.Skips '')"
} > "$build/Testing/Temporary/LastTest.log"

expected="$build: skipped tests, by reason:
2 skipped: need real root
1 skipped: no reason given
1 skipped: check a 32-bit target"
actual=$("$script" "$build")
# Lines of one count come in no particular order.
if [ "$(sort <<<"$actual")" != "$(sort <<<"$expected")" ] ||
    [ "$(sed -n 2p <<<"$actual")" != "2 skipped: need real root" ]; then
    printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$actual"
    exit 1
fi

entry Other.Passes "[       OK ] Other.Passes (1 ms)" > "$build/Testing/Temporary/LastTest.log"
actual=$("$script" "$build")
if [ "$actual" != "$build: no test skipped" ]; then
    printf 'a log without skips gave:\n%s\n' "$actual"
    exit 1
fi
