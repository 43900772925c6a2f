#!/usr/bin/env bash
# The end of make test: a line for each suite with its counts and time, as
# each recorded them (scripts/test-record.sh), then the closing line with
# the totals, "make test: N passed, N failed, N skipped". A suite that ended
# without counts (a guest that did not run its tests) counts as one failed;
# one that make stopped before is said not run; and when make failed outside
# every suite (a build), that counts as one failed too, so the closing line
# never says 0 failed of a run that failed.
#   scripts/test-summary.sh RUN_DIR STATUS SUITE...   (STATUS: make's)
set -uo pipefail
run=$1 make_status=$2
shift 2

duration() {
    local seconds=$1
    if [ "$seconds" -ge 60 ]; then
        echo "$((seconds / 60)) min $((seconds % 60)) s"
    else
        echo "$seconds s"
    fi
}

label() {
    case "$1" in
        host) echo "host" ;;
        armhf) echo "armhf, qemu-user" ;;
        driver) echo "driver guest" ;;
        armhf-driver) echo "ARM guest tables" ;;
        *) echo "$1" ;;
    esac
}

passed=0 failed=0 skipped=0 lines=()
for suite in "$@"; do
    if [ ! -s "$run/$suite" ]; then
        lines+=("$(printf '  %-19s not run' "$(label "$suite"):")")
        continue
    fi
    read -r status seconds suite_passed suite_failed suite_skipped <"$run/$suite"
    if [ -z "${suite_skipped:-}" ]; then
        failed=$((failed + 1))
        lines+=("$(printf '  %-19s no result (status %s), counted as 1 failed, %s' \
            "$(label "$suite"):" "$status" "$(duration "$seconds")")")
        continue
    fi
    passed=$((passed + suite_passed)) failed=$((failed + suite_failed))
    skipped=$((skipped + suite_skipped))
    lines+=("$(printf '  %-19s %5d passed, %d failed, %d skipped, %s' "$(label "$suite"):" \
        "$suite_passed" "$suite_failed" "$suite_skipped" "$(duration "$seconds")")")
done
if [ "$make_status" -ne 0 ] && [ "$failed" -eq 0 ]; then
    failed=1
    lines+=("  a step outside the suites failed (above), counted as 1 failed")
fi

start=$(cat "$run/start" 2>/dev/null || date +%s)
echo
echo "== make test took $(duration $(($(date +%s) - start))), by suite:"
printf '%s\n' "${lines[@]}"
echo "make test: $passed passed, $failed failed, $skipped skipped"
