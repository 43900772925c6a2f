#!/usr/bin/env bash
# The power module driven by powerctl over a simulated interactive governor.
# Runs inside a private mount namespace (see scripts/demo.sh), so the tmpfs
# over /sys/devices/system/cpu is seen by nothing else.
set -euo pipefail
build=$1
powerctl="$build/bin/powerctl"
cpu=/sys/devices/system/cpu

echo "== power: simulated interactive governor at $cpu"
mount -t tmpfs -o size=1m tmpfs "$cpu"
mkdir -p "$cpu/cpu0/cpufreq" "$cpu/cpufreq/interactive"
printf 'interactive\n' > "$cpu/cpu0/cpufreq/scaling_governor"
for f in timer_rate min_sample_time above_hispeed_delay boostpulse; do
    : > "$cpu/cpufreq/interactive/$f"
done

show() {
    for f in timer_rate min_sample_time above_hispeed_delay boostpulse; do
        printf '   %-20s %s\n' "$f" "$(cat "$cpu/cpufreq/interactive/$f")"
    done
}

run() {
    echo "\$ powerctl $*"
    "$powerctl" "$@" 2>&1 | sed 's/^/   log: /'
}

run init
show
# The files of the simulation keep their old bytes on a shorter write, so
# clear timer_rate first to show exactly what is written.
: > "$cpu/cpufreq/interactive/timer_rate"
run init interactive 0
show
: > "$cpu/cpufreq/interactive/timer_rate"
run hint 2 hint 4 500 hint 2 -1 hint 1
echo "   (one process: the first hint opens the pulse file and re-tunes; pulses 1, 500, -1 follow; hint 1 does nothing)"
show
echo "\$ rm boostpulse; powerctl hint 2 hint 2"
rm "$cpu/cpufreq/interactive/boostpulse"
"$powerctl" hint 2 hint 2 2>&1 | sed 's/^/   log: /'
