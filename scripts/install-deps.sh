#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, and only those that
# are missing. As root it runs apt-get; otherwise it prints the line to run.
# Usage: install-deps.sh GROUP...   (groups: build demo test armhf guest guest-armhf bench sanitize lint package)
set -euo pipefail

packages_for() {
    case "$1" in
        build) echo cmake ninja-build g++ make scdoc ;;
        # The demo's namespaces (unshare) and the pulses it reads off strace.
        demo) echo util-linux strace ;;
        test) echo googletest util-linux binutils valgrind strace man-db systemd bash-completion pkgconf ;;
        armhf) echo g++-arm-linux-gnueabihf qemu-user ;;
        guest) echo qemu-system-x86 qemu-system-data busybox-static cpio kmod xz-utils binutils ;;
        guest-armhf) echo qemu-system-arm ;;
        bench) echo libbenchmark-dev gnuplot-nox bsdextrautils ;;
        sanitize) echo clang libclang-rt-dev ;;
        lint) echo clang-tidy clang-format ;;
        package) echo dpkg-dev file lintian mmdebstrap apt-file autopkgtest g++-arm-linux-gnueabihf qemu-user qemu-system-x86 busybox-static cpio ;;
        *) echo "install-deps.sh: unknown group $1" >&2; exit 2 ;;
    esac
}

# Architectures whose package lists apt must have: the ARM guest boots the
# armhf kernel and busybox packages (downloaded by scripts/guest/prepare,
# never installed).
architectures_for() {
    case "$1" in
        guest-armhf) echo armhf ;;
    esac
}

missing=()
foreign=()
for group in "$@"; do
    for arch in $(architectures_for "$group"); do
        dpkg --print-foreign-architectures | grep -qx "$arch" || foreign+=("$arch")
    done
    for package in $(packages_for "$group"); do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
done
[ ${#missing[@]} -eq 0 ] && [ ${#foreign[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages or architectures. Add them with:" >&2
    for arch in "${foreign[@]}"; do
        echo "  sudo dpkg --add-architecture $arch" >&2
    done
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
for arch in "${foreign[@]}"; do
    dpkg --add-architecture "$arch"
done
apt-get update -q
[ ${#missing[@]} -eq 0 ] || apt-get install -y -q --no-install-recommends "${missing[@]}"
