#!/usr/bin/env bash
# The Debian package as a user gets it, on a system where it is installed
# with apt (the package's autopkgtest, debian/tests/control): the names it
# installs beside the system's own, its daemons run under their installed
# names, a listing, a check and a call made with the tool's installed name,
# the installed module on a simulated governor; then purged, leaving none
# of its paths behind. The daemons run in private mount, PID and network
# namespaces, with a /run of their own, so that every process they start
# ends with them. Needs root; purges the package.
# Usage: installed_package_test.sh
set -euo pipefail

fail() {
    echo "installed_package_test.sh: $*" >&2
    exit 1
}
expect() {
    if [ "$2" != "$3" ]; then
        printf '%s: got\n%s\nwanted\n%s\n' "$1" "$2" "$3" >&2
        exit 1
    fi
}

echo "== the installed names"
# The system's own service is root's still; the tool has a name of its own.
expect "service" "$(command -v service)" "/usr/sbin/service"
expect "tarsel-service" "$(command -v tarsel-service)" "/usr/bin/tarsel-service"
# Each name's page is its own.
expect "man tarsel-service" "$(man -w tarsel-service)" "/usr/share/man/man1/tarsel-service.1.gz"
expect "man service" "$(man -w service)" "/usr/share/man/man8/service.8.gz"
# bash-completion's loader finds the tool's completion for its name.
expect "completion" "$(bash -c '. /usr/share/bash-completion/bash_completion
    _completion_loader tarsel-service; complete -p tarsel-service')" \
    "complete -F _tarsel_service tarsel-service"
# The manager's socket unit is enabled.
test -L /etc/systemd/system/sockets.target.wants/tarsel-servicemanager.socket ||
    fail "tarsel-servicemanager.socket is not enabled"

echo "== the daemons, the tool and the module, as installed"
unshare --mount --pid --net --fork --mount-proc sh -euc '
    mount -t tmpfs tmpfs /run
    mount -t tmpfs tmpfs /sys/devices/system/cpu
    expect() {
        if [ "$2" != "$3" ]; then
            printf "%s: got\n%s\nwanted\n%s\n" "$1" "$2" "$3" >&2
            exit 1
        fi
    }
    # The manager says at start how it binds names to their processes.
    case "$(servicemanager --daemon 2>&1)" in
    "servicemanager: names are bound to their processes by "*) ;;
    *) echo "servicemanager gave no start line" >&2; exit 1 ;;
    esac
    servicehost --daemon foo=x.IFoo bar=x.IBar
    expect "list" "$(tarsel-service list)" "$(printf "Found 2 services:\n0\tfoo: [x.IFoo]\n1\tbar: [x.IBar]")"
    expect "check" "$(tarsel-service check bar)" "Service bar: found"
    expect "call" "$(tarsel-service call foo 3 i32 7 s16 hi)" \
        "Result: Parcel(i32 3, token \"x.IFoo\", i32 7, s16 \"hi\")"
    # The installed module, on a simulated interactive governor.
    cpu=/sys/devices/system/cpu
    mkdir -p $cpu/cpu0/cpufreq $cpu/cpufreq/interactive
    echo interactive >$cpu/cpu0/cpufreq/scaling_governor
    for file in timer_rate min_sample_time above_hispeed_delay boostpulse; do
        : >$cpu/cpufreq/interactive/$file
    done
    powerctl init hint 4 500 2>/dev/null
    expect "timer_rate" "$(cat $cpu/cpufreq/interactive/timer_rate)" "30000"
    expect "boostpulse" "$(cat $cpu/cpufreq/interactive/boostpulse)" "500"
    # powerctl(8)'"'"'s example: the first hint tunes again, before "interactive 0";
    # the pulses 1 and 500 follow each other in the one open file.
    for file in timer_rate min_sample_time above_hispeed_delay boostpulse; do
        : >$cpu/cpufreq/interactive/$file
    done
    powerctl init hint 2 interactive 0 hint 4 500 2>/dev/null
    expect "example timer_rate" "$(cat $cpu/cpufreq/interactive/timer_rate)" "150000"
    expect "example boostpulse" "$(cat $cpu/cpufreq/interactive/boostpulse)" "1500"
'

echo "== purge"
files=$(mktemp)
trap 'rm -f "$files"' EXIT
dpkg-query -L tarsel >"$files"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tarsel >/dev/null
if dpkg-query -W tarsel >/dev/null 2>&1; then
    fail "tarsel is still known to dpkg"
fi
while read -r path; do
    if [ -e "$path" ] && ! [ -d "$path" ]; then
        fail "the purge left $path"
    fi
done <"$files"
# What the maintainer scripts made: unit links, their state, /run/tarsel.
left=$(find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp \) -prune -o \
    \( -name '*tarsel*' -o -name 'servicemanager*' -o -name 'servicehost*' \) -print)
left+=$(find /run -name '*tarsel*' -print)
[ -z "$left" ] || fail "the purge left: $left"
echo "== the installed package passed"
