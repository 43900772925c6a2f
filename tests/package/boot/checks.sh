#!/bin/bash
# The installed package under systemd as PID 1, just after boot: its units
# as root and as the ordinary user "tester" (uid 1000, whose systemd runs
# from boot), then its purge. One line per check, "pass NAME" or "FAIL
# NAME". Exits 1 if any check failed. Run as root by boot-checks.service.
set -uo pipefail

. "$(dirname "$0")/common.sh"

socket_listens() {
    systemctl is-active tarsel-servicemanager.socket &&
        test -S /run/tarsel/servicemanager &&
        ! systemctl is-active tarsel-servicemanager.service
}
check socket-listens-after-boot socket_listens

# The first client's connection starts the manager. Under emulation the
# manager may take longer to start than the tool waits for its answer to the
# ping (2 s), so that client's own result is not the check: the manager
# becomes active, and a listing then succeeds.
first_client_activates() {
    tarsel-service list >/dev/null 2>&1
    within 10 systemctl is-active tarsel-servicemanager.service && tarsel-service list
}
check first-client-activates-manager first_client_activates

host_names_listed() {
    start_host test-host foo=x.IFoo bar=x.IBar && listed bar foo
}
check host-names-listed host_names_listed

manager_restart() {
    systemctl restart tarsel-servicemanager.service && within 10 listed bar foo
}
check manager-restart-brings-names-back manager_restart

host_stop_removes() {
    listed bar foo && systemctl stop test-host && within 5 listed
}
check host-stop-removes-names host_stop_removes
systemctl stop test-host 2>/dev/null
systemctl reset-failed test-host 2>/dev/null

waiting_host_stops() {
    systemctl stop tarsel-servicemanager.socket tarsel-servicemanager.service || return 1
    systemd-run --quiet --no-block --unit=waiting-host -p Type=notify -p TimeoutStopSec=3 \
        /usr/sbin/servicehost baz=x.IBaz || return 1
    within 5 test "$(systemctl show -P ActiveState waiting-host)" = activating || return 1
    sleep 0.5
    local start end
    start=$(date +%s%N)
    systemctl stop waiting-host
    end=$(date +%s%N)
    echo "systemctl stop took $(((end - start) / 1000000)) ms"
    [ $((end - start)) -lt 1000000000 ]
}
check waiting-host-stops-within-1s waiting_host_stops
systemctl stop waiting-host 2>/dev/null
systemctl reset-failed waiting-host 2>/dev/null
systemctl start tarsel-servicemanager.socket

# Root's manager lets only root and its own user register: tester's host,
# with no manager of tester's own, is refused by root's.
refusal_in_journal() {
    local since
    since=$(date '+%Y-%m-%d %H:%M:%S')
    ! systemd-run --quiet --wait --unit=refused-host -p User=tester -p RuntimeMaxSec=10 \
        /usr/sbin/servicehost nope=x.INope
    journalctl --sync 2>/dev/null
    journalctl -p warning --since "$since" --no-pager -t servicehost -t servicemanager |
        tee /dev/stderr | grep -qi -e refused -e 'permission denied'
}
check journal-warning-shows-refusal refusal_in_journal
systemctl reset-failed refused-host 2>/dev/null

security() {
    systemd-analyze security --no-pager --threshold=40 tarsel-servicemanager.service | tail -1 &&
        as_tester systemd-analyze security --user --offline=yes --no-pager --threshold=40 \
            /usr/lib/systemd/user/tarsel-servicemanager.service | tail -1
}
check security-exposure-at-most-4 security

user_socket_activates() {
    as_tester systemctl --user start tarsel-servicemanager.socket &&
        as_tester test -S /run/user/1000/tarsel/servicemanager || return 1
    as_tester tarsel-service list >/dev/null 2>&1
    within 10 as_tester systemctl --user is-active tarsel-servicemanager.service &&
        as_tester tarsel-service list
}
check user-first-client-activates-manager user_socket_activates

user_host() {
    as_tester systemd-run --user --quiet --unit=user-host -p Type=notify -p TimeoutStartSec=10 \
        /usr/sbin/servicehost ufoo=x.IUFoo && as_tester bash -c "$(declare -f listed); listed ufoo"
}
check user-host-names-listed user_host
as_tester systemctl --user stop user-host 2>/dev/null
as_tester systemctl --user reset-failed user-host 2>/dev/null

# The power module's failure, logged by the log library (no CPU-frequency
# governor in the guest), reaches the journal at error priority.
log_error_priority() {
    local since
    since=$(date '+%Y-%m-%d %H:%M:%S')
    systemd-run --quiet --wait --unit=power-init /usr/bin/powerctl init
    journalctl --sync 2>/dev/null
    journalctl -p err --since "$since" --no-pager -u power-init | tee /dev/stderr |
        grep -q 'E/Tarsel PowerHAL: '
}
check log-line-at-error-priority log_error_priority

# The binder driver's module loaded after boot, while root's manager serves
# on the stand-in: the device is the group's, every process stays with that
# manager until the manager is started again, on the device then.
# The manager runs first, activated by a client.
tarsel-service list >/dev/null
modprobe binder_linux devices=binder || echo "cannot load binder_linux" >&2
device_given_to_group() {
    within 10 test "$(stat -c '%U %G %a' /dev/binder)" = "root tarsel 660" ||
        { stat -c '%U %G %a' /dev/binder; return 1; }
}
check late-module-device-root-tarsel-0660 device_given_to_group

late_module_one_registry() {
    start_host late-host late=x.ILate && listed late &&
        as_other bash -c "$(declare -f listed); listed late"
}
check late-module-hosts-and-clients-stay-with-the-manager late_module_one_registry

# The host follows its manager there by itself. other may not open the
# device: told so at once, not after a ping's wait at the socket that stays.
late_module_restart() {
    systemctl restart tarsel-servicemanager.service || return 1
    in_journal tarsel-servicemanager.service 'serving on the binder driver at /dev/binder' ||
        return 1
    within 10 listed late && in_journal late-host 'serving on the binder driver at /dev/binder' ||
        return 1
    local err
    err=$(as_other timeout 1.5 tarsel-service list 2>&1 >/dev/null)
    [ "$err" = "service: Unable to get default service manager! (cannot open /dev/binder: Permission denied)" ] ||
        { echo "other: $err"; return 1; }
}
check late-module-restart-serves-on-the-device late_module_restart
systemctl stop late-host 2>/dev/null
systemctl reset-failed late-host 2>/dev/null

seconds=120 check purge-stops-everything-and-leaves-no-runtime-state purge

exit $failures
