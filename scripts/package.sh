#!/usr/bin/env bash
# Builds the Debian packages with dpkg-buildpackage, from a copy of the
# source tree in build/deb/ARCH/, so that the build's results stay in
# build/: amd64 natively, armhf as a cross build. Checks each with lintian
# (no error, no warning) and runs its programs from the package unpacked
# (armhf under qemu), tests the amd64 package installed in a fresh
# bookworm (tests/package/installed_package_test.sh), checks that no
# installed path is another Debian package's (apt-file), and builds amd64
# once more to find it byte-identical.
# Usage: package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
version=$(dpkg-parsechangelog -S Version)
export DEB_BUILD_OPTIONS="parallel=${JOBS:-6}"

# build ARCH [dpkg-buildpackage options...]: the packages in build/deb/ARCH.
build() {
    local arch=$1
    shift
    local out=$top/build/deb/$arch
    local source=$out/tarsel-$version
    rm -rf "$out"
    mkdir -p "$source"
    git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' |
        xargs -0 cp --parents -t "$source"
    echo "== dpkg-buildpackage $* ($arch)"
    (cd "$source" && dpkg-checkbuilddeps "$@" &&
        dpkg-buildpackage -b -us -uc "$@" >"$out/build.log" 2>&1) ||
        { tail -40 "$out/build.log" >&2; exit 1; }
    echo "== lintian ($arch)"
    lintian --fail-on error,warning "$out/tarsel_${version}_$arch.changes"
    tests/package/unpacked_package_test.sh "$out/tarsel_${version}_$arch.deb"
}

build amd64
build armhf -a armhf -Pcross,nocheck
ls build/deb/*/*.deb

echo "== no installed path belongs to another package"
deb=build/deb/amd64/tarsel_${version}_amd64.deb
compgen -G '/var/lib/apt/lists/*Contents-*' >/dev/null || apt-file update >/dev/null
clashes=0
while read -r path; do
    if owners=$(apt-file search -l -x "^${path//./\\.}\$" 2>/dev/null) && [ -n "$owners" ]; then
        echo "$path is also in: $owners" >&2
        clashes=1
    fi
done < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
[ $clashes -eq 0 ]

tests/package/installed_package_test.sh "$deb"

echo "== rebuilt, byte for byte"
mkdir -p build/deb/first
mv build/deb/amd64/*.deb build/deb/first/
build amd64
for first in build/deb/first/*.deb; do
    cmp "$first" "build/deb/amd64/$(basename "$first")"
done
rm -rf build/deb/first
echo "== packages in build/deb/amd64 and build/deb/armhf"
