#!/usr/bin/env bash
# Runs every benchmark of a build from DIR (build/bench), keeps each one's
# whole output, repetitions included, in DIR/NAME.txt, prints one table of
# all their ratios with their aims, and draws the plots as DIR/*.svg.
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
    echo "running $name (output in $dir/$name.txt)"
    "$program" >"$name.txt" 2>&1 || { tail -n 5 "$name.txt" >&2; exit 1; }
    sed -n '/^== ratios$/,$p' "$name.txt" | tail -n +2 >>"$ratios"
done
echo
column -t -s $'\t' "$ratios"

gnuplot -e "data='service_list.tsv'" "$here/service_list.gp" >service_list.svg
gnuplot -e "data='power_threads.tsv'" "$here/power_threads.gp" >power_threads.svg
echo
echo "plots: $dir/service_list.svg $dir/power_threads.svg"
