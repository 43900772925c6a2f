#!/usr/bin/env bash
# The programs of a Debian package run from the package unpacked with
# dpkg -x, a foreign architecture's under its emulator (armhf: qemu-arm with
# the cross toolchain's library root), in private namespaces with a /run of
# their own: the daemons, a listing, a check and a call.
# Usage: unpacked_package_test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work/root"
runner=
case "$(dpkg-deb -f "$deb" Architecture)" in
"$(dpkg --print-architecture)") ;;
armhf) runner="qemu-arm -L /usr/arm-linux-gnueabihf -E LD_LIBRARY_PATH=/usr/arm-linux-gnueabihf/lib" ;;
*) echo "unpacked_package_test.sh: no emulator for $deb" >&2; exit 1 ;;
esac
echo "== $(basename "$deb") unpacked${runner:+, under $runner}"
"$(dirname "$0")/../../scripts/isolated-run" sh -eu -c '
    mount -t tmpfs tmpfs /run
    usr=$1 run=$2
    expect() {
        if [ "$2" != "$3" ]; then
            printf "%s: got\n%s\nwanted\n%s\n" "$1" "$2" "$3" >&2
            exit 1
        fi
    }
    $run $usr/sbin/servicemanager --daemon
    $run $usr/sbin/servicehost --daemon foo=x.IFoo
    expect list "$($run $usr/bin/tarsel-service list)" "$(printf "Found 1 services:\n0\tfoo: [x.IFoo]")"
    expect check "$($run $usr/bin/tarsel-service check foo)" "Service foo: found"
    expect call "$($run $usr/bin/tarsel-service call foo 2 i32 5)" \
        "Result: Parcel(i32 2, token \"x.IFoo\", i32 5)"
' sh "$work/root/usr" "$runner"
echo "== the unpacked package passed"
