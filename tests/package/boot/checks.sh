#!/bin/bash
# The installed package under systemd as PID 1, just after boot: its units
# as root and as the ordinary user "tester" (uid 1000, whose systemd runs
# from boot), then its purge. One line per check, "pass NAME" or "FAIL
# NAME". Exits 1 if any check failed. Run as root by boot-checks.service.
set -uo pipefail

failures=0
# [seconds=N] check NAME COMMAND...: runs the command and reports it under
# NAME. Each runs in a shell of its own, ended after N seconds (30): a
# client that waits forever fails its check, not the boot.
check() {
    local name=$1
    shift
    export -f $(compgen -A function)
    if timeout "${seconds:-30}" bash -c '"$@"' check "$@" >/tmp/check.out 2>&1; then
        echo "pass $name"
    else
        echo "FAIL $name"
        failures=1
        sed 's/^/    /' /tmp/check.out
    fi
}

# within SECONDS COMMAND...: the command succeeds within the time, tried
# again after a tenth of a second; the output is the last try's.
within() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/tmp/within.out 2>&1; do
        [ $SECONDS -lt $deadline ] || { cat /tmp/within.out; return 1; }
        sleep 0.1
    done
    cat /tmp/within.out
}

as_tester() {
    runuser -u tester -- env XDG_RUNTIME_DIR=/run/user/1000 \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus "$@"
}

# listed NAME...: the listing (made as the caller) holds every name given,
# and no other.
listed() {
    local out
    out=$(timeout 5 tarsel-service list) || { echo "list: exit $?: $out"; return 1; }
    [ "$(printf '%s\n' "$out" | sed -n 's/^[0-9]*\t\([^:]*\):.*/\1/p' | sort | xargs)" = "$*" ] ||
        { echo "listed: wanted [$*], got:"; echo "$out"; return 1; }
}

# tester's systemd, which logind starts at boot for a lingering user.
within 60 systemctl is-active --quiet user@1000.service ||
    echo "tester's systemd is not running" >&2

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

start_host() {
    local unit=$1
    shift
    systemd-run --quiet --unit="$unit" -p Type=notify -p TimeoutStartSec=10 \
        /usr/sbin/servicehost "$@"
}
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

purge() {
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tarsel >/dev/null || return 1
    local left
    left=$(pgrep -a -x -e servicemanager; pgrep -a -x -e servicehost)
    [ -z "$left" ] || { echo "still running: $left"; return 1; }
    left=$(find /run -name '*tarsel*')
    [ -z "$left" ] || { echo "left in /run: $left"; return 1; }
    ! as_tester systemctl --user is-active tarsel-servicemanager.socket
}
seconds=120 check purge-stops-everything-and-leaves-no-runtime-state purge

exit $failures
