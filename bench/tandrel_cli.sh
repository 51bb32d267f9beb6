#!/usr/bin/env bash
# Whole-process cost of one command-line run: tandrel /a 0x50 /r 0.
# Prints the median wall time of repeated runs, the peak resident memory, and whether any GUI
# library was loaded. Each run uses one fresh state folder (created once, shared by the runs,
# as a module keeps its state between runs).
#   bench/tandrel_cli.sh [RUNS] [BIN_DIR]      (defaults: 50, build/default/bin)
set -euo pipefail
runs=${1:-50}
bin=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/default/bin}
tandrel=$bin/tandrel
[ -x "$tandrel" ] || { echo "no $tandrel: build first" >&2; exit 1; }

state=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-bench-XXXXXX")
trap 'rm -rf "$state"' EXIT
export TANDREL_STATE_DIR=$state
unset TANDREL_DEBUG LD_DEBUG
args=(/a 0x50 /r 0)

# tandrel ends with exit code 1 after a command-line run.
run_once() { "$@" >/dev/null || [ $? -eq 1 ]; }

run_once "$tandrel" "${args[@]}"  # the first run lays out the module's state

times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  run_once "$tandrel" "${args[@]}"
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000 )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}')

if [ -x /usr/bin/time ]; then
  peak=$(/usr/bin/time -v "$tandrel" "${args[@]}" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}') || true
else
  peak=$(python3 -c 'import resource,subprocess,sys; subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL); print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$tandrel" "${args[@]}") || true
fi

gui=$(LD_DEBUG=libs "$tandrel" "${args[@]}" 2>&1 >/dev/null | grep -Eic 'libQt|libX11|libxcb|libwayland|libGL') || true

echo "tandrel ${args[*]}: median wall time ${median} us over ${runs} runs; peak RSS ${peak} KiB; GUI libraries loaded: ${gui}"
[ "$gui" = 0 ]
