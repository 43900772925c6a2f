#!/usr/bin/env bash
# make demo's story, told by scripts/demo.sh over a build: it runs through,
# every step that shows an error has a note saying it does so on purpose,
# each pulse has a line of its own, and a closing line ends it.
#   demo_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
# The demo reads the pulses off strace; a sanitized build's leak check
# cannot run under a tracer.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
output=$(bash "$source_dir/scripts/demo.sh" "$build" 2>&1) || {
    printf 'the demo failed:\n%s\n' "$output"
    exit 1
}

unexplained=$(awk '
    /^\$ / { on_purpose = previous ~ /^# On purpose/; step = $0 }
    /^service: / || /log: E\// { if (!on_purpose) print step ": " $0 }
    { previous = $0 }
' <<<"$output")
if [ -n "$unexplained" ]; then
    printf 'errors without a note before their step:\n%s\n' "$unexplained"
    exit 1
fi

pulses=$(grep '^   pulse ' <<<"$output" | tr '\n' '|')
if [ "$pulses" != "   pulse 1|   pulse 500|   pulse -1|" ]; then
    printf 'pulses, one per line expected: %s\n' "$pulses"
    exit 1
fi

closing="== done: the service tool and the power module, each on the stand-in platform"
if [ "$(tail -n 1 <<<"$output")" != "$closing" ]; then
    printf 'the demo ends with:\n%s\n' "$(tail -n 3 <<<"$output")"
    exit 1
fi
