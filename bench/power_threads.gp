# Hints per second through the power module beside bare one-byte writes to
# the same file, against the number of threads, all threads together.
# Usage: gnuplot -e "data='power_threads.tsv'" power_threads.gp > power_threads.svg
set terminal svg size 800,520 font "sans,13" background "white"
set title "power hints against bare writes, by threads"
set xlabel "threads"
set ylabel "calls per second, all threads (millions)"
set logscale x 2
set xtics (1, 2, 4, 8, 16)
set xrange [0.8:20]
set yrange [0:*]
set grid xtics ytics lc "#dddddd"
set key top left reverse Left box opaque
plot data using 1:($3 / 1e6) with linespoints lw 2 pt 5 lc "#7f7f7f" title "bare writes", \
     data using 1:($2 / 1e6) with linespoints lw 2 pt 7 lc "#1f77b4" title "hints through the module"
