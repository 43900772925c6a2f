#!/usr/bin/env bash
# Builds the Debian package of each build directory given, checks it with
# lintian (any error fails), and runs the installed-tree tests on the
# package unpacked, through that build's CTest (and so its emulator).
# Usage: package.sh BUILD_DIR...
set -euo pipefail
for build in "$@"; do
    build=$(realpath "$build")
    rm -rf "$build/packages"
    (cd "$build" && cpack -G DEB)
    debs=("$build"/packages/*.deb)
    [ ${#debs[@]} -eq 1 ] || { echo "package.sh: expected one package in $build/packages" >&2; exit 1; }
    echo "== lintian ${debs[0]}"
    lintian --fail-on error "${debs[0]}"
    echo "== installed-tree tests on ${debs[0]}"
    TARSEL_INSTALL_TEST_DEB=${debs[0]} ctest --test-dir "$build" -R '^InstalledTreeTest\.' \
        --output-on-failure -j "${JOBS:-6}"
done
