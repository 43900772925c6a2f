#!/usr/bin/env bash
# Shows both deliverables at work on the stand-in platform. Each part runs in
# a private namespace of its own, so nothing it starts outlives it.
set -euo pipefail
build=$(cd "${1:-build/host}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
root_map=()
[ "$(id -u)" -ne 0 ] && root_map=(--map-root-user)
for part in "$here"/demo/*.sh; do
    unshare --net --mount --pid --fork --mount-proc "${root_map[@]}" bash "$part" "$build"
done
