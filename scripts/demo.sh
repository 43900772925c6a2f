#!/usr/bin/env bash
# Shows both deliverables at work on the stand-in platform. Each part runs in
# a private namespace of its own, so nothing it starts outlives it; a tmpfs
# over /run there gives root's daemons a system place of their own.
set -euo pipefail
build=$(cd "${1:-build/host}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
root_map=()
[ "$(id -u)" -ne 0 ] && root_map=(--map-root-user)
for part in "$here"/demo/*.sh; do
    unshare --net --mount --pid --fork --mount-proc "${root_map[@]}" \
        bash -c 'mount -t tmpfs -o mode=0755 tmpfs /run && exec bash "$0" "$1"' "$part" "$build"
done
echo "== done: the service tool and the power module, each on the stand-in platform"
