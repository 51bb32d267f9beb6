# Bus time in a VCD waveform of SCL (!) and SDA ("): the bus is busy from its first line change
# after a STOP (or after the start) to the next STOP. Prints the busy time, the span from the
# first change to the last STOP (both in microseconds) and their ratio.
/^\$timescale/ { unit_ns = $2 * ($3 == "us" ? 1000 : $3 == "ps" ? 0.001 : 1); next }
/^#/ { t = substr($0, 2) * unit_ns / 1000; next }
/^[01][!"]$/ {
  v = substr($0, 1, 1) + 0; line = substr($0, 2, 1)
  if (t == 0) { if (line == "!") scl = v; else sda = v; next }
  if (!busy) { busy = 1; from = t; if (first == "") first = t }
  if (line == "\"" && v == 1 && sda == 0 && scl == 1) { busy = 0; total += t - from; last = t }
  if (line == "!") scl = v; else sda = v
}
END {
  if (total == 0) { print "0 0 0"; exit }
  printf "%.0f %.0f %.3f\n", total, last - first, (last - first) / total
}
