#!/bin/sh
# Unpacks the host architecture's (DEB_HOST_ARCH) Debian packages named,
# with their control files, each into DIR/PACKAGE, where dpkg-shlibdeps -S
# finds the libraries a cross-built binary needs and the versions their
# symbols files give. They are downloaded, never installed: the target's C
# library beside the cross toolchain's would be found by emulated programs.
# Usage: cross-libraries.sh DIR PACKAGE...
set -eu
dir=$1
shift
: "${DEB_HOST_ARCH:?}"
[ -e "$dir/.unpacked" ] && exit 0
rm -rf "$dir"
mkdir -p "$dir/download"
for package in "$@"; do
    (cd "$dir/download" && apt-get download -q "$package:$DEB_HOST_ARCH" >&2) || {
        echo "cross-libraries.sh: cannot download $package:$DEB_HOST_ARCH" \
            "(scripts/install-deps.sh package adds the architecture)" >&2
        exit 1
    }
    deb=$(echo "$dir/download/${package}"_*.deb)
    dpkg-deb -x "$deb" "$dir/$package"
    dpkg-deb -e "$deb" "$dir/$package/DEBIAN"
done
touch "$dir/.unpacked"
