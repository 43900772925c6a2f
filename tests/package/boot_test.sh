#!/usr/bin/env bash
# The Debian package under systemd as PID 1: a bookworm with systemd and an
# ordinary user (made once by mmdebstrap, kept in build/chroot), the package
# installed in a copy of it with apt and no network, booted in
# qemu-system-x86_64 on Debian 12's own kernel (apt-get download, unpacked,
# never installed here; kept in build/boot). The copy is the guest's root
# file system, shared over 9p, so what the guest's checks write
# (tests/package/boot/checks.sh, run by a unit at boot, then power off) is
# read here once qemu has exited; and after the guest's purge, every path of
# the system is as it was before the install. Booted twice: on the socket
# stand-in (checks.sh, the binder driver's module loaded late), then with
# the module loaded at boot (driver-checks.sh). Needs root.
# Usage: boot_test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
cd "$(dirname "$0")/../.."
here=tests/package/boot
work=$PWD/build/boot
mkdir -p "$work"

fail() {
    echo "boot_test.sh: $*" >&2
    exit 1
}

# Debian 12's kernel, and an initramfs that mounts the 9p root, made afresh.
kernel=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-6\.1\..*\)/\1/p')
[ -n "$kernel" ] || fail "no Debian 12 kernel known to apt"
if [ ! -e "$work/$kernel/unpacked" ]; then
    rm -rf "${work:?}"/linux-image-*
    mkdir -p "$work/$kernel"
    (cd "$work/$kernel" && apt-get download -qq "$kernel" 2>/dev/null && dpkg-deb -x "$kernel"_*.deb x)
    touch "$work/$kernel/unpacked"
fi
initramfs=$work/initramfs
rm -rf "$initramfs"
mkdir -p "$initramfs/bin" "$initramfs/modules"
for module in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci \
    9pnet 9pnet_virtio netfs fscache 9p; do
    find "$work/$kernel/x/lib/modules" -name "$module.ko" -exec cp -t "$initramfs/modules" {} +
done
cp /bin/busybox "$initramfs/bin/busybox"
cp "$here/init" "$initramfs/init"
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.cpio.gz"

# tester lingers, so that logind starts tester's systemd at boot. The
# journal stays in memory: journald cannot map its files over 9p.
base=$(scripts/package/cached-root.sh boot .tar --variant=apt \
    --include=systemd-sysv,udev,dbus,dbus-user-session,libpam-systemd,procps,kmod \
    --customize-hook='chroot "$1" useradd --create-home --uid 1000 tester' \
    --customize-hook='mkdir -p "$1/var/lib/systemd/linger" && touch "$1/var/lib/systemd/linger/tester"' \
    --customize-hook='echo tarsel-guest >"$1/etc/hostname"' \
    --customize-hook='mkdir -p "$1/etc/systemd/journald.conf.d" &&
        printf "[Journal]\nStorage=volatile\n" >"$1/etc/systemd/journald.conf.d/volatile.conf"')
root=$work/root
version=${kernel#linux-image-}
unpacked=$work/unpacked-package
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"

# Every path of the system outside what apt, dpkg, a boot and the checks
# keep for themselves.
system_paths() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run \
        -o -path ./tmp -o -path ./var/tmp -o -path ./var/lib/apt -o -path ./var/lib/dpkg \
        -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/systemd/random-seed \
        -o -path ./var/lib/systemd/timers -o -path ./var/lib/systemd/catalog \
        -o -path ./var/lib/dbus/machine-id \) -prune -o -print |
        sort)
}

# boot CHECKS: a copy of the base with the package installed, booted, and
# the checks tests/package/boot/CHECKS.sh run in it; then every path of
# the system compared with those before the install. The copy has the
# binder driver's module (binder_linux, which needs no other), and a
# second ordinary user, other (uid 1001), who is in no group of the
# package's.
boot() {
    local checks=$1
    echo "== a bookworm booting with systemd, with the package installed ($checks)"
    rm -rf "$root"
    mkdir -p "$root"
    tar -C "$root" -xf "$base"
    chroot "$root" useradd --uid 1001 other
    local modules=$work/$kernel/x/lib/modules/$version
    install -D -m 0644 -t "$root/lib/modules/$version/kernel/drivers/android" \
        "$modules/kernel/drivers/android/binder_linux.ko"
    install -m 0644 -t "$root/lib/modules/$version" "$modules"/modules.{order,builtin,builtin.modinfo}
    depmod -b "$root" "$version"
    install -D -m 0755 "$here/$checks.sh" "$root/usr/local/lib/boot-checks/checks.sh"
    install -D -m 0644 "$here/common.sh" "$root/usr/local/lib/boot-checks/common.sh"
    install -D -m 0644 "$here/boot-checks.service" "$root/etc/systemd/system/boot-checks.service"
    ln -s ../boot-checks.service "$root/etc/systemd/system/multi-user.target.wants/boot-checks.service"
    mkdir -p "$root/var/log/boot-checks"
    if [ "$checks" = driver-checks ]; then
        # The module loaded at boot, as an admin does it: the package's
        # examples copied into /etc.
        for conf in modules-load.d modprobe.d; do
            install -D -m 0644 "$unpacked/usr/share/doc/tarsel/examples/$conf/tarsel.conf" \
                "$root/etc/$conf/tarsel.conf"
        done
    fi

    system_paths >"$work/paths-before"
    cp "$deb" "$root/tmp/tarsel.deb"
    unshare --mount --net --fork chroot "$root" /usr/bin/env -i DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/sbin:/usr/bin:/sbin:/bin apt-get install -y -q --no-install-recommends \
        /tmp/tarsel.deb >"$work/install.log" 2>&1 || { tail -20 "$work/install.log" >&2; exit 1; }
    rm "$root/tmp/tarsel.deb"
    # tester may use the device; other may not.
    [ "$checks" != driver-checks ] || chroot "$root" usermod -a -G tarsel tester

    echo "== booted on $kernel (qemu-system-x86_64, TCG)"
    # No terminals: the guest has none, and its console is the host's file.
    local masked="systemd.mask=getty@tty1.service systemd.mask=serial-getty@ttyS0.service"
    local start
    start=$(date +%s)
    timeout 400 qemu-system-x86_64 -machine q35,accel=tcg -cpu max -smp 2 -m 1024 \
        -nodefaults -no-reboot -display none \
        -kernel "$work/$kernel/x/boot/vmlinuz-$version" \
        -initrd "$work/initramfs.cpio.gz" \
        -append "console=ttyS0 rw quiet systemd.show_status=0 cryptomgr.notests panic=-1 $masked" \
        -virtfs "local,path=$root,mount_tag=root,security_model=passthrough,id=root" \
        -serial "file:$work/console.log" </dev/null ||
        { tail -30 "$work/console.log" >&2; fail "qemu did not end well"; }
    echo "   $(($(date +%s) - start)) s from qemu's start to its end; the checks began" \
        "$(cut -d' ' -f1 "$root/var/log/boot-checks/uptime" 2>/dev/null) s after the kernel's start"
    [ -s "$root/var/log/boot-checks/status" ] ||
        { tail -30 "$work/console.log" >&2; fail "the guest's checks reported nothing"; }
    sed 's/^/   /' "$root/var/log/boot-checks/output"
    cp "$root/var/log/boot-checks/journal" "$work/$checks.journal" 2>/dev/null
    [ "$(cat "$root/var/log/boot-checks/status")" = 0 ] || fail "checks in the guest failed"

    system_paths >"$work/paths-after"
    diff -u "$work/paths-before" "$work/paths-after" || fail "the purge left the paths above behind"
}

# On the socket stand-in, the module loaded only late in the checks; then
# with the module loaded at boot.
boot checks
boot driver-checks
echo "== the package passed under systemd"
