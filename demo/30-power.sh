#!/usr/bin/env bash
# The power module driven by powerctl over a simulated interactive governor.
# Runs inside a private mount namespace (see scripts/demo.sh), so the tmpfs
# over /sys/devices/system/cpu is seen by nothing else. A line beginning "#"
# is the demo's own note on the step after it.
set -euo pipefail
build=$1
powerctl="$build/bin/powerctl"
cpu=/sys/devices/system/cpu
pulse_file="$cpu/cpufreq/interactive/boostpulse"

echo "== power: simulated interactive governor at $cpu"
mount -t tmpfs -o size=1m tmpfs "$cpu"
mkdir -p "$cpu/cpu0/cpufreq" "$cpu/cpufreq/interactive"
printf 'interactive\n' > "$cpu/cpu0/cpufreq/scaling_governor"
for f in timer_rate min_sample_time above_hispeed_delay boostpulse; do
    : > "$cpu/cpufreq/interactive/$f"
done

note() {
    echo "# $*"
}

# What the module found and wrote, as powerctl reads it back from /sys.
show() {
    echo "\$ powerctl show"
    "$powerctl" show | sed 's/^/   /'
}

run() {
    echo "\$ powerctl $*"
    "$powerctl" "$@" 2>&1 | sed 's/^/   log: /'
}

# The pulses follow one another in the open file with nothing between them,
# so each is shown as the module wrote it: one write, read off with strace.
run_showing_pulses() {
    echo "\$ powerctl $*"
    local writes
    writes=$(mktemp)
    strace -qq -P "$pulse_file" -e trace=write -e signal=none -o "$writes" \
        "$powerctl" "$@" 2>&1 | sed 's/^/   log: /'
    sed -n 's/^write([0-9]*, "\(.*\)", [0-9]*) *= [0-9]*$/   pulse \1/p' "$writes"
    rm -f "$writes"
}

run init
show
# The files of the simulation keep their old bytes on a shorter write, so
# clear timer_rate first to show exactly what is written.
: > "$cpu/cpufreq/interactive/timer_rate"
note "Not interactive: timer_rate becomes 150000."
run init interactive 0
show
: > "$cpu/cpufreq/interactive/timer_rate"
note "One process: the first hint opens boostpulse and tunes again (timer_rate" \
    "30000); the file stays open for the pulses 1 (null data), 500 and -1; hint 1" \
    "is no boost."
run_showing_pulses hint 2 hint 4 500 hint 2 -1 hint 1
show
rm "$pulse_file"
note "On purpose, boostpulse is gone: the first failed open is logged, the" \
    "second hint tries again and logs nothing."
run hint 2 hint 2
