#!/bin/bash
# The installed package under systemd as PID 1 on a system that loads the
# binder driver's module at boot with the package's example files: the
# manager on /dev/binder, the device the group tarsel's (tester is a
# member, other is not), a host that comes before the manager, a user's
# units, then the purge. One line per check, "pass NAME" or "FAIL NAME".
# Exits 1 if any check failed. Run as root by boot-checks.service.
set -uo pipefail

. "$(dirname "$0")/common.sh"

# Started when the device came, with no client: no socket where it serves.
manager_at_boot() {
    within 30 systemctl is-active tarsel-servicemanager.service || return 1
    in_journal tarsel-servicemanager.service 'serving on the binder driver at /dev/binder' ||
        return 1
    ! systemctl is-active tarsel-servicemanager.socket && ! test -e /run/tarsel/servicemanager
}
check manager-serves-on-the-device-from-boot manager_at_boot

device_given_to_group() {
    within 10 test "$(stat -c '%U %G %a' /dev/binder)" = "root tarsel 660" ||
        { stat -c '%U %G %a' /dev/binder; return 1; }
}
check device-root-tarsel-0660 device_given_to_group

# A host started while no manager serves waits on the device, and registers
# once the manager comes.
host_before_manager() {
    systemctl stop tarsel-servicemanager.service || return 1
    systemd-run --quiet --no-block --unit=test-host -p Type=notify -p TimeoutStartSec=30 \
        /usr/sbin/servicehost foo=x.IFoo || return 1
    within 10 test "$(systemctl show -P ActiveState test-host)" = activating || return 1
    sleep 1
    systemctl start tarsel-servicemanager.service || return 1
    within 10 systemctl is-active test-host && listed foo
}
check host-before-manager-registers-on-the-device host_before_manager

member_lists_and_calls() {
    as_tester bash -c "$(declare -f listed); listed foo" &&
        as_tester tarsel-service call foo 7 | tee /dev/stderr | grep -qF 'Result: Parcel(i32 7'
}
check group-member-lists-and-calls member_lists_and_calls

non_member_told_why() {
    local err status
    err=$(as_other timeout 1.5 tarsel-service list 2>&1 >/dev/null)
    status=$?
    [ $status = 20 ] &&
        [ "$err" = "service: Unable to get default service manager! (cannot open /dev/binder: Permission denied)" ] ||
        { echo "exit $status: $err"; return 1; }
}
check non-member-told-why non_member_told_why

# tester's own manager is skipped, saying why in tester's journal, and
# tester's host registers with root's manager once that admits tester.
user_units_skipped() {
    as_tester systemctl --user start tarsel-servicemanager.socket || return 1
    ! as_tester systemctl --user is-active tarsel-servicemanager.socket || return 1
    journalctl --sync 2>/dev/null
    journalctl -b --no-pager _UID=1000 USER_UNIT=tarsel-servicemanager.socket |
        tee /dev/stderr | grep -qF 'ConditionPathExists=!/dev/binder'
}
check user-manager-skipped-saying-why user_units_skipped

user_host_admitted() {
    mkdir -p /etc/systemd/system/tarsel-servicemanager.service.d
    printf '[Service]\nExecStart=\nExecStart=/usr/sbin/servicemanager --allow-uid 1000\n' \
        >/etc/systemd/system/tarsel-servicemanager.service.d/allow-tester.conf
    systemctl daemon-reload && systemctl restart tarsel-servicemanager.service || return 1
    as_tester systemd-run --user --quiet --unit=user-host -p Type=notify -p TimeoutStartSec=10 \
        /usr/sbin/servicehost mine=x.IMine && within 5 listed foo mine
}
check user-host-registers-with-roots-manager user_host_admitted
as_tester systemctl --user stop user-host 2>/dev/null
as_tester systemctl --user reset-failed user-host 2>/dev/null
rm -rf /etc/systemd/system/tarsel-servicemanager.service.d
systemctl daemon-reload
systemctl stop test-host 2>/dev/null

seconds=120 check purge-stops-everything-and-leaves-no-runtime-state purge

exit $failures
