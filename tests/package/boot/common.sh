# What the boot checks share (sourced): reporting each check, waiting,
# acting as the ordinary user "tester" (uid 1000, whose systemd runs from
# boot), listing, and starting a host unit.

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

# other (uid 1001) has no systemd of its own and no group of the package's.
as_other() {
    runuser -u other -- "$@"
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

start_host() {
    local unit=$1
    shift
    systemd-run --quiet --unit="$unit" -p Type=notify -p TimeoutStartSec=10 \
        /usr/sbin/servicehost "$@"
}

# in_journal UNIT PATTERN: the unit's lines of this boot match the pattern.
in_journal() {
    journalctl --sync 2>/dev/null
    journalctl -b --no-pager -u "$1" | grep -q -e "$2" ||
        { echo "no line of $1 matches '$2':"; journalctl -b --no-pager -u "$1" | tail -5; return 1; }
}

# The package's purge, which stops every daemon and leaves no runtime state.
purge() {
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tarsel >/dev/null || return 1
    local left
    left=$(pgrep -a -x -e servicemanager; pgrep -a -x -e servicehost)
    [ -z "$left" ] || { echo "still running: $left"; return 1; }
    left=$(find /run -name '*tarsel*')
    [ -z "$left" ] || { echo "left in /run: $left"; return 1; }
    ! as_tester systemctl --user is-active tarsel-servicemanager.socket
}
# tester's systemd, which logind starts at boot for a lingering user.
within 60 systemctl is-active --quiet user@1000.service ||
    echo "tester's systemd is not running" >&2
