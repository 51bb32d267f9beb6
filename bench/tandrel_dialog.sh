#!/usr/bin/env bash
# Whole-process cost of showing the dialog: tandrel without words on Qt's offscreen platform,
# saving its first frame and closing. Prints the median time from process start to the first
# shown frame (as the dialog manager measures it), the median wall time of the whole run and
# the largest peak memory of the runs.
#   bench/tandrel_dialog.sh [RUNS] [BIN_DIR]      (defaults: 20, build/default/bin)
set -euo pipefail
runs=${1:-20}
bin=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/default/bin}
tandrel=$bin/tandrel
[ -x "$tandrel" ] || { echo "no $tandrel: build first" >&2; exit 1; }

state=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-bench-XXXXXX")
trap 'rm -rf "$state"' EXIT
export TANDREL_STATE_DIR=$state QT_QPA_PLATFORM=offscreen TANDREL_UI_SCREENSHOT=$state/dialog.png
unset TANDREL_DEBUG LD_DEBUG

# tandrel ends with exit code 1 after the dialog; the timing line goes to standard error.
run_once() { "$tandrel" 2>&1 >/dev/null || [ $? -eq 1 ]; }

run_once >/dev/null  # the first run lays out the module's state

frames=() walls=() peaks=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  line=$(run_once | grep 'first frame')
  end=$(date +%s%N)
  walls+=($(( (end - start) / 1000000 )))
  frames+=($(sed -E 's/.*first frame ([0-9]+) ms.*/\1/' <<<"$line"))
  peaks+=($(sed -E 's/.*peak memory ([0-9]+) kB.*/\1/' <<<"$line"))
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}'; }
peak=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)

echo "tandrel (dialog): first frame median $(median "${frames[@]}") ms after process start, whole run median $(median "${walls[@]}") ms over ${runs} runs; peak memory ${peak} kB"
