# Draws the registry's cost per operation against the number of listed
# documents, log-log, from the table DsBench writes (--table):
#   gnuplot -e "table='FILE'" bench/registry-growth.gp > docs/registry-growth.svg
set terminal svg size 820,520 dynamic enhanced font "sans,12" background rgb "white"
set datafile separator "\t"
set title "Registry: cost per operation, minimum of interleaved rounds"
set xlabel "listed documents"
set ylabel "ns per operation"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xrange [5:200000]
set yrange [5:50000]
set grid
set key top left noenhanced
plot for [c=2:7] table using 1:c with linespoints lw 2 pt 7 title columnhead(c), \
     table using 1:8 with linespoints lw 2 dt 2 pt 6 lc rgb "black" title columnhead(8)
