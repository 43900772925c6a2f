#!/usr/bin/env bash
# The service tool against a service manager and a few sample services. A
# line beginning "#" is the demo's own note on the step after it.
set -euo pipefail
bin="$1/bin"

note() {
    echo "# $*"
}

run() {
    echo "\$ service $*"
    local status=0
    "$bin/service" "$@" || status=$?
    echo "(exit status $status)"
    echo
}

echo "== service: the Binder command-line tool =="
note "foo answers every call with what it received; bar fails every call; window" \
    "reports an empty descriptor and power none; gone.service is listed but gone."
echo "\$ servicemanager --daemon --stale gone.service"
"$bin/servicemanager" --daemon --stale gone.service
echo "\$ servicehost --daemon foo=x.IFoo bar=x.IBar:fail window= power=x.IPower:nodesc"
"$bin/servicehost" --daemon foo=x.IFoo bar=x.IBar:fail window= power=x.IPower:nodesc
echo

note "With no command: the usage text. It names the items i32 and s16; call takes" \
    "null and intent too, as further down."
run
run check foo
run check missing
note "Services without a descriptor of their own list with empty brackets."
run list
note "Every item: two integers, a string, a null binder and an intent record;" \
    "foo's reply is the code, then what it received."
run call foo 5 i32 1 s16 hello i32 -7 null intent action=x.VIEW data=content://1 \
    launchFlags=4 categories=a,b component=x/.Main
note "On purpose, i32 with no integer: the error, yet the call is sent with the" \
    "items read before it (none), its result printed, then the usage text."
run call foo 3 i32
note "On purpose, bar answers with an error: its empty reply is printed, then the" \
    "failure, with its status's number and name."
run call bar 3 i32 1
note "On purpose, window reports an empty descriptor: to the tool such a service does" \
    "not exist, and no usage text follows."
run call window 1
