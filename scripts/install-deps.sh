#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, and only those that
# are missing. As root it runs apt-get; otherwise it prints the line to run.
# Usage: install-deps.sh GROUP...   (groups: build test armhf bench sanitize lint package)
set -euo pipefail

packages_for() {
    case "$1" in
        build) echo cmake ninja-build g++ make scdoc ;;
        test) echo googletest util-linux binutils valgrind strace man-db systemd bash-completion ;;
        armhf) echo g++-arm-linux-gnueabihf qemu-user ;;
        bench) echo libbenchmark-dev gnuplot-nox bsdextrautils ;;
        sanitize) echo clang libclang-rt-dev ;;
        lint) echo clang-tidy clang-format ;;
        package) echo dpkg-dev file lintian mmdebstrap apt-file autopkgtest g++-arm-linux-gnueabihf qemu-user qemu-system-x86 busybox-static cpio ;;
        *) echo "install-deps.sh: unknown group $1" >&2; exit 2 ;;
    esac
}

missing=()
for group in "$@"; do
    for package in $(packages_for "$group"); do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Add them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
