#!/usr/bin/env bash
# Builds the Debian packages with dpkg-buildpackage, from a copy of the
# source tree in build/deb/ARCH/, so that the build's results stay in
# build/: amd64 natively, armhf as a cross build, both with no network in
# a bookworm build chroot made once and kept in build/chroot
# (scripts/package/cached-root.sh). Checks each with lintian (no error, no
# warning) and runs its programs from the package unpacked (armhf under
# qemu), checks that no installed path is another Debian package's
# (apt-file), runs the package's autopkgtests on the amd64 packages installed
# in a fresh bookworm (tests/package/installed_package_test.sh, and
# example_service_test.sh for the development package), boots it
# under systemd on Debian 12's kernel (tests/package/boot_test.sh), and
# builds amd64 once more to find it byte-identical.
# Usage: package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
version=$(dpkg-parsechangelog -S Version)
export DEB_BUILD_OPTIONS="parallel=${JOBS:-6}"

# The build chroot: build-essential, the armhf cross toolchain, and the
# build dependencies for amd64 and, with the target's C and C++ libraries
# as Debian's cross builds add them, for armhf. With them installed,
# dpkg-shlibdeps reads the target's libraries from their packages, as on
# Debian's own build machines.
depends=$(perl -MDpkg::Control::Info -e \
    'print Dpkg::Control::Info->new("debian/control")->get_source->{"Build-Depends"}' |
    tr -s ' \n' ' ')
chroot=$(scripts/package/cached-root.sh build dir --variant=buildd --architectures=amd64,armhf \
    --include=crossbuild-essential-armhf \
    --customize-hook="chroot \"\$1\" apt-get satisfy -y -q '$depends' >&2" \
    --customize-hook="chroot \"\$1\" apt-get satisfy -y -q -a armhf 'libc6-dev, libstdc++-12-dev, $depends' >&2" \
    --customize-hook='chroot "$1" apt-get clean')

# build ARCH [dpkg-buildpackage options...]: the packages in build/deb/ARCH,
# built in the build chroot with no network, from /build/tarsel-VERSION
# there (the same path every time, for a build the same byte for byte).
build() {
    local arch=$1
    shift
    local out=$top/build/deb/$arch
    rm -rf "$out"
    mkdir -p "$out/tarsel-$version"
    git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' |
        xargs -0 cp --parents -t "$out/tarsel-$version"
    echo "== dpkg-buildpackage $* ($arch)"
    unshare --mount --net --pid --fork sh -euc '
        root=$1 out=$2 source=$3
        shift 3
        mount -t proc proc "$root/proc"
        mount -t tmpfs tmpfs "$root/tmp"
        mkdir -p "$root/build"
        mount --bind "$out" "$root/build"
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/nonexistent LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS" \
            sh -c "cd /build/$source && dpkg-checkbuilddeps \"\$@\" &&
                dpkg-buildpackage -b -us -uc \"\$@\"" sh "$@"' \
        sh "$chroot" "$out" "tarsel-$version" "$@" >"$out/build.log" 2>&1 ||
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
dev_deb=build/deb/amd64/tarsel-dev_${version}_amd64.deb
compgen -G '/var/lib/apt/lists/*Contents-*' >/dev/null || apt-file update >/dev/null
clashes=0
while read -r path; do
    if owners=$(apt-file search -l -x "^${path//./\\.}\$" 2>/dev/null) && [ -n "$owners" ]; then
        echo "$path is also in: $owners" >&2
        clashes=1
    fi
done < <(for package in "$deb" "$dev_deb"; do dpkg-deb -c "$package"; done |
    awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
[ $clashes -eq 0 ]

# The autopkgtests, by autopkgtest itself on its null testbed, the system it
# runs on: here a fresh bookworm chroot, with no network, thrown away after
# the test. What the test's restrictions ask of a testbed (to be root, to be
# broken by the test, to be a container of its own) that chroot gives; it
# holds what the package needs beyond a minimal system (a systemd-sysusers
# for its group), since nothing can be fetched there.
echo "== autopkgtest, in a fresh bookworm"
testbed=$(scripts/package/cached-root.sh testbed .tar --variant=apt \
    --include=autopkgtest,dpkg-dev,man-db,bash-completion,mount,cmake,g++,make,pkgconf,systemd-standalone-sysusers)
rm -rf build/autopkgtest
mkdir -p build/autopkgtest/root
tar -C build/autopkgtest/root -xf "$testbed"
cp "$deb" "$dev_deb" build/autopkgtest/root/tmp/
mkdir build/autopkgtest/root/tmp/source
git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' |
    xargs -0 cp --parents -t build/autopkgtest/root/tmp/source
unshare --mount --net --pid --fork sh -euc '
    root=$1
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount -t tmpfs tmpfs "$root/run"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
        autopkgtest --ignore-restrictions=breaks-testbed,isolation-container \
        "/tmp/$2" "/tmp/$3" /tmp/source/ -- null' sh "$PWD/build/autopkgtest/root" \
    "$(basename "$deb")" "$(basename "$dev_deb")" \
    >build/autopkgtest/log 2>&1 || { tail -40 build/autopkgtest/log >&2; exit 1; }
for test in example-service installed-package; do
    grep -m1 -E "^$test +PASS" build/autopkgtest/log
done
rm -rf build/autopkgtest/root

tests/package/boot_test.sh "$deb"

echo "== rebuilt, byte for byte"
mkdir -p build/deb/first
mv build/deb/amd64/*.deb build/deb/first/
build amd64
for first in build/deb/first/*.deb; do
    cmp "$first" "build/deb/amd64/$(basename "$first")"
done
rm -rf build/deb/first
echo "== packages in build/deb/amd64 and build/deb/armhf"
