#!/usr/bin/env bash
# The Debian package as a user gets it: installed with apt into a fresh
# minimal bookworm made with mmdebstrap from Debian's mirror, its daemons run
# under their installed names, a listing, a check and a call made with the
# tool's installed name, then purged, leaving nothing behind. Each step runs
# in private mount, PID and network namespaces, so that every process it
# starts ends with it. Needs root (chroot).
# Usage: installed_package_test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
mirror=http://deb.debian.org/debian
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root

fail() {
    echo "installed_package_test.sh: $*" >&2
    exit 1
}

echo "== a fresh bookworm from $mirror, with the manual and bash-completion"
mmdebstrap --variant=apt --quiet --include=man-db,bash-completion bookworm "$root" "$mirror"
grep -q "^deb $mirror bookworm main" "$root/etc/apt/sources.list" ||
    fail "the chroot's apt sources are not Debian's own"
cp "$deb" "$root/tmp/tarsel.deb"

# Every path of the system outside what apt and dpkg keep for themselves.
system_paths() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run \
        -o -path ./tmp -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/cache \
        -o -path ./var/log \) -prune -o -print | sort)
}
system_paths >"$work/before"

# Runs the standard input as a shell script in the chroot, as root with
# root's search path, with /proc, terminals, a /run of its own and an empty
# tmpfs for a simulated CPU-frequency governor.
in_chroot() {
    mkdir -p "$root/sys/devices/system/cpu"
    unshare --mount --pid --net --fork sh -c '
        mount -t proc proc "$1/proc" && mount -t tmpfs tmpfs "$1/run" &&
        mount -t tmpfs tmpfs "$1/sys/devices/system/cpu" &&
        mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts" &&
        exec chroot "$1" /usr/bin/env -i DEBIAN_FRONTEND=noninteractive \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            /bin/sh -eu -s' sh "$root"
}

echo "== install, then run as installed"
in_chroot <<'SCRIPT'
apt-get install -y -q --no-install-recommends /tmp/tarsel.deb >/dev/null
expect() {
    if [ "$2" != "$3" ]; then
        printf '%s: got\n%s\nwanted\n%s\n' "$1" "$2" "$3" >&2
        exit 1
    fi
}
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
test -L /etc/systemd/system/sockets.target.wants/tarsel-servicemanager.socket
servicemanager --daemon
servicehost --daemon foo=x.IFoo bar=x.IBar
expect "list" "$(tarsel-service list)" "$(printf 'Found 2 services:\n0\tfoo: [x.IFoo]\n1\tbar: [x.IBar]')"
expect "check" "$(tarsel-service check bar)" "Service bar: found"
expect "call" "$(tarsel-service call foo 3 i32 7 s16 hi)" \
    'Result: Parcel(i32 3, token "x.IFoo", i32 7, s16 "hi")'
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
SCRIPT

echo "== purge"
in_chroot <<'SCRIPT'
apt-get purge -y -q tarsel >/dev/null
if dpkg-query -W tarsel >/dev/null 2>&1; then
    echo "tarsel is still known to dpkg" >&2
    exit 1
fi
SCRIPT
system_paths >"$work/after"
diff -u "$work/before" "$work/after" || fail "the purge left the paths above behind"
echo "== the installed package passed"
