# service list time against the number of services, log-log, with the floor
# of two socket-pair round trips per service. Sizes that could not be listed
# whole hold NaN and are marked along the bottom instead of drawn.
# Usage: gnuplot -e "data='service_list.tsv'" service_list.gp > service_list.svg
set terminal svg size 800,520 font "sans,13" background "white"
set title "service list: time against the number of services"
set xlabel "services registered"
set ylabel "time per listing (seconds)"
set logscale xy
set format x "10^{%T}"
set format y "10^{%T}"
set xrange [5:200000]
set grid xtics ytics mxtics mytics lc "#dddddd"
set key top left reverse Left box opaque
bottom = 1e-5
set yrange [bottom:*]

plot data using 1:2 with linespoints lw 2 pt 7 lc "#1f77b4" title "service list (best of 10)", \
     data using 1:3 with lines lw 2 dt 2 lc "#d62728" title "floor: 2 socket-pair round trips per service", \
     data using 1:(valid(2) && column(2) == column(2) ? NaN : bottom * 2) with points pt 2 ps 2 lc "#7f7f7f" title "not listed whole (reply too large)"
