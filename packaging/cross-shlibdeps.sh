#!/usr/bin/env bash
# dpkg-shlibdeps for binaries built for another architecture (DEB_HOST_ARCH).
# The libraries they need are looked up in that architecture's own Debian
# packages (libc6, libstdc++6, libgcc-s1), downloaded once into
# TARSEL_TARGET_LIBRARIES and unpacked there with their control files, so
# that the dependencies name those packages and the versions their symbols
# files give. They are not installed: the target's C library beside the
# cross toolchain's would be found by the emulated programs of the tests.
set -euo pipefail
: "${DEB_HOST_ARCH:?}" "${TARSEL_TARGET_LIBRARIES:?}"
packages=(libc6 libstdc++6 libgcc-s1)

if [ ! -e "$TARSEL_TARGET_LIBRARIES/.unpacked" ]; then
    rm -rf "$TARSEL_TARGET_LIBRARIES"
    mkdir -p "$TARSEL_TARGET_LIBRARIES/download"
    (cd "$TARSEL_TARGET_LIBRARIES/download" &&
        apt-get download -q "${packages[@]/%/:$DEB_HOST_ARCH}" >&2) || {
        echo "cross-shlibdeps.sh: cannot download the $DEB_HOST_ARCH libraries" \
            "(scripts/install-deps.sh package adds the architecture)" >&2
        exit 1
    }
    for package in "${packages[@]}"; do
        deb=$(echo "$TARSEL_TARGET_LIBRARIES"/download/"${package}"_*.deb)
        dpkg-deb -x "$deb" "$TARSEL_TARGET_LIBRARIES/$package"
        dpkg-deb -e "$deb" "$TARSEL_TARGET_LIBRARIES/$package/DEBIAN"
    done
    touch "$TARSEL_TARGET_LIBRARIES/.unpacked"
fi

search=()
for package in "${packages[@]}"; do
    search+=("-S$TARSEL_TARGET_LIBRARIES/$package")
done
exec dpkg-shlibdeps "${search[@]}" "$@"
