#!/usr/bin/env bash
# Runs every libFuzzer target of a build for a bounded time, each from its
# seed corpus in fuzz/corpus/NAME, and prints what each did.
# Usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")/.." && pwd)
for fuzzer in "$build"/bin/*_fuzz; do
    name=$(basename "$fuzzer")
    seeds="$here/fuzz/corpus/$name"
    work=$(mktemp -d)
    [ -d "$seeds" ] && cp -r "$seeds/." "$work/"
    echo "== $name: $seconds s from $(ls "$work" | wc -l) seeds"
    log="$work.log"
    if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work.crash-" \
        "$work" >"$log" 2>&1; then
        tail -50 "$log"
        echo "$name failed; artifacts: $work.crash-*" >&2
        exit 1
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" || true
    echo "corpus: $(ls "$work" | wc -l) inputs"
    rm -rf "$work" "$log"
done
