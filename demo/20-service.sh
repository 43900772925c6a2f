#!/usr/bin/env bash
# The service tool against a service manager and a few sample services.
set -euo pipefail
bin="$1/bin"

run() {
    echo "\$ service $*"
    local status=0
    "$bin/service" "$@" || status=$?
    echo "(exit status $status)"
    echo
}

echo "== service: the Binder command-line tool =="
echo "\$ servicemanager --daemon --stale gone.service"
"$bin/servicemanager" --daemon --stale gone.service
echo "\$ servicehost --daemon foo=x.IFoo bar=x.IBar:fail window= power=x.IPower:nodesc"
"$bin/servicehost" --daemon foo=x.IFoo bar=x.IBar:fail window= power=x.IPower:nodesc
echo

run
run check foo
run check missing
run list
run call foo 5 i32 1 s16 hello i32 -7 null intent action=x.VIEW data=content://1 \
    launchFlags=4 categories=a,b component=x/.Main
run call foo 3 i32
run call bar 3 i32 1
run call window 1
