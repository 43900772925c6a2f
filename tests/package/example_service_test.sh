#!/usr/bin/env bash
# The example service as the development package ships it, built against the
# installed development files (its CMake package, then its pkg-config file),
# served beside the installed manager and called with the installed tool (the
# development package's autopkgtest, debian/tests/control). The daemons run
# in private mount, PID and network namespaces, with a /run of their own.
# Needs root.
# Usage: example_service_test.sh
set -euo pipefail

expect() {
    if [ "$2" != "$3" ]; then
        printf '%s: got\n%s\nwanted\n%s\n' "$1" "$2" "$3" >&2
        exit 1
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== the guide and the example, as installed"
expect "man tarsel-binder" "$(man -w tarsel-binder)" "/usr/share/man/man7/tarsel-binder.7.gz"
cp -r /usr/share/doc/tarsel-dev/examples/adder "$work/source"

echo "== built with the CMake package"
cmake -S "$work/source" -B "$work/cmake" >"$work/log" 2>&1 &&
    cmake --build "$work/cmake" >>"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }

echo "== built with pkg-config"
# shellcheck disable=SC2046 # the flags are words of their own
c++ -std=c++17 -o "$work/pkg-config-host" "$work/source/Adder.cpp" \
    "$work/source/adder_host.cpp" $(pkg-config --cflags --libs tarsel-binder)

echo "== each served and called"
unshare --mount --pid --net --fork --mount-proc sh -euc '
    mount -t tmpfs tmpfs /run
    servicemanager --daemon 2>/dev/null
    # Up to 30 s for the name to be registered, or to go.
    within() {
        tries=300
        until "$@"; do
            tries=$((tries - 1))
            [ $tries -gt 0 ] || return 1
            sleep 0.1
        done
    }
    listed() { [ "$(tarsel-service check adder)" = "Service adder: found" ]; }
    unlisted() { ! listed; }
    for host in "$@"; do
        "$host" 2>/dev/null &
        within listed || { echo "$host: adder never listed" >&2; exit 1; }
        got=$(tarsel-service call adder 1 i32 2 i32 3)
        [ "$got" = "Result: Parcel(i32 5)" ] || { echo "$host: call: $got" >&2; exit 1; }
        kill $!
        wait $! || { echo "$host: exit $?" >&2; exit 1; }
        within unlisted || { echo "$host: adder still listed" >&2; exit 1; }
    done
' sh "$work/cmake/adder_host" "$work/pkg-config-host"
echo "== the example service passed"
