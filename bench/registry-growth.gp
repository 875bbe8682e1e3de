# Draws the registry's cost per operation against the number of listed
# documents, log-log, from the table DsBench writes (--table): the library's
# operations (their own share, without the platform's calls, for create,
# rename and delete) in solid lines, the flat hash map's in dashed ones:
#   gnuplot -e "table='FILE'" bench/registry-growth.gp > docs/registry-growth.svg
set terminal svg size 860,560 dynamic enhanced font "sans,12" background rgb "white"
set datafile separator "\t"
set title "Registry against absl::flat_hash_map: cost per operation, minimum of interleaved rounds" noenhanced
set xlabel "listed documents"
set ylabel "ns per operation"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xrange [50:2000000]
set yrange [5:50000]
set grid
set key top left noenhanced
plot for [c=2:6] table using 1:c with linespoints lw 2 pt 7 lc c-1 title columnhead(c), \
     for [c=7:10] table using 1:c with linespoints lw 1.5 dt 2 pt 6 lc (c == 10 ? 5 : c - 6) title columnhead(c)
