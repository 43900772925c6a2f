#!/usr/bin/env bash
# Runs every benchmark of a build from DIR (build/bench), keeps each one's
# whole output, repetitions included, in DIR/NAME.txt, prints one table of
# all their ratios with their aims, and draws the plots as DIR/*.svg. The
# driver's benchmark runs in a guest whose kernel has the Binder driver
# (scripts/guest/, prepared in GUEST_DIR, by default build/guest).
# Usage: bench/run.sh DIR
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
cd "$dir"

ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
printf 'ratio\tmeasured\taim\n' >"$ratios"
for program in bin/*_bench; do
    name=$(basename "$program")
    [ "$name" != driver_bench ] || continue
    echo "running $name (output in $dir/$name.txt)"
    "$program" >"$name.txt" 2>&1 || { tail -n 5 "$name.txt" >&2; exit 1; }
    sed -n '/^== ratios$/,$p' "$name.txt" | tail -n +2 >>"$ratios"
done

# Both transports in one guest and one run; where the guest cannot run it,
# its row says why.
guest=${GUEST_DIR:-$here/../build/guest}
echo "running driver_bench in a guest (output in $dir/driver_bench.txt)"
if "$here/../scripts/guest/run" --guest "$guest" --rw . --devices binder0,binder1 --cpus 4 \
    --memory 1024 --env TARSEL_BINDER_DEVICE=/dev/binder0 --env BARE_BINDER_DEVICE=/dev/binder1 -- bin/driver_bench --benchmark_color=false \
    >driver_bench.txt 2>&1; then
    sed -n '/^== ratios$/,$p' driver_bench.txt | tail -n +2 >>"$ratios"
else
    printf 'guest: the driver beside the stand-in\tnot measured\t%s\n' \
        "$(grep -v '^$' driver_bench.txt | tail -n 1)" >>"$ratios"
fi

echo
column -t -s $'\t' "$ratios"

gnuplot -e "data='service_list.tsv'" "$here/service_list.gp" >service_list.svg
gnuplot -e "data='power_threads.tsv'" "$here/power_threads.gp" >power_threads.svg
echo
echo "plots: $dir/service_list.svg $dir/power_threads.svg"
