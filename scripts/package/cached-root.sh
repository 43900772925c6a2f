#!/usr/bin/env bash
# Prints the path of a bookworm root made by mmdebstrap from Debian's mirror
# with the options given, made on first use and kept under build/chroot/,
# named NAME and a digest of the options, for the next runs. An older NAME
# with other options is removed. TARGET is "dir" for a directory, or the
# suffix of a tarball (".tar").
# Usage: cached-root.sh NAME TARGET MMDEBSTRAP-OPTION...
set -euo pipefail
cd "$(dirname "$0")/../.."
name=$1 target=$2
shift 2
mirror=http://deb.debian.org/debian
key=$(printf '%s\n' "$mirror" "$@" | sha256sum | cut -c1-12)
root=$PWD/build/chroot/$name-$key
[ "$target" = dir ] || root+=$target
if [ ! -e "$root.complete" ]; then
    mkdir -p build/chroot
    rm -rf "build/chroot/$name-"*
    echo "== mmdebstrap $name into $root" >&2
    mmdebstrap --quiet "$@" bookworm "$root" "$mirror" >&2
    touch "$root.complete"
fi
echo "$root"
