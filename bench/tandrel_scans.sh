#!/usr/bin/env bash
# Hand-over of a bus between processes: eight tandrel /s started at once on one bus at
# 400 kHz (347 kHz on vybrid, its divider's nearest) against eight times the bus time of one
# scan alone, in the same round (a Tegra scan probes with one-byte reads). Each time is the bus
# trace's span, from the first line change to the last STOP: 1.00 means the bus never idled
# between the scans. A scan alone is the median of three in its round (one alone varies by a few
# per cent from run to run). The idle bus each hand-over from one process to the next adds is
# shown too.
#   bench/tandrel_scans.sh [ROUNDS] [BIN_DIR]      (defaults: 7, build/default/bin)
set -euo pipefail
rounds=${1:-7}
here=$(cd "$(dirname "$0")" && pwd)
bin=${2:-$here/../build/default/bin}
for program in "$bin/tandrel" "$bin/tandrel-board"; do
  [ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
done
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
unset TANDREL_DEBUG LD_DEBUG
state=
trap 'rm -rf "$state"' EXIT

# From the first line change to the last STOP on I2C1, in microseconds.
bus_span_us() {
  "$bin/tandrel-board" trace --vcd "$state/bus.vcd" I2C1 > /dev/null
  awk -f "$here/vcd_bus_time.awk" "$state/bus.vcd" | cut -d' ' -f2
}
# The idle bus a hand-over adds, in microseconds: the median time from one process's last START
# to the next process's first START, less the median from START to START within a process.
handover_idle_us() {
  "$bin/tandrel-board" trace I2C1 | awk '
    { t = $1 * 1e6; if (NR > 1) print ($3 == pid ? "step" : "over"), t - last; last = t; pid = $3 }' > "$state/steps"
  local step over
  step=$(median $(awk '$1 == "step" { print $2 }' "$state/steps"))
  over=$(median $(awk '$1 == "over" { print $2 }' "$state/steps"))
  awk -v o="$over" -v s="$step" 'BEGIN { printf "%.0f", o - s }'
}
run() { "$bin/tandrel" "${words[@]}" > /dev/null || [ $? -eq 1 ]; }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

for board in vybrid tegra3 imx7; do
  state=$(mktemp -d "$base/tandrel-bench-XXXXXX")
  export TANDREL_BOARD=$board TANDREL_STATE_DIR=$state
  mkdir -p "$state/fs/Windows"
  printf '[i2c]\nspeed=400000\n' > "$state/fs/Windows/Tandrel.ini"
  words=(/s) label="tandrel /s"
  run  # lays out the module's state
  ratios=() alone=() idles=()
  for ((r = 0; r < rounds; r++)); do
    solo=()
    for ((i = 0; i < 3; i++)); do
      "$bin/tandrel-board" reset > /dev/null
      run
      solo+=("$(bus_span_us)")
    done
    one=$(median "${solo[@]}")
    "$bin/tandrel-board" reset > /dev/null
    pids=()
    for ((i = 0; i < 8; i++)); do run & pids+=($!); done
    wait "${pids[@]}"
    eight=$(bus_span_us)
    idles+=("$(handover_idle_us)")
    alone+=("$one")
    [ "$one" -gt 0 ] || { echo "$board: tandrel $label put nothing on the bus" >&2; exit 1; }
    ratios+=("$(awk -v a="$eight" -v b="$one" 'BEGIN { printf "%.3f", a / (8 * b) }')")
  done
  echo "$board: 8 concurrent $label take $(median "${ratios[@]}") x 8 runs' bus time (one run alone $(median "${alone[@]}") us on the bus; a hand-over adds $(median "${idles[@]}") us of idle bus), median of $rounds rounds"
  rm -rf "$state"
done
