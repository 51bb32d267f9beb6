#!/usr/bin/env bash
# Whole-process cost of one command-line run, tandrel /a 0x50 /r 0, paired with /bin/true in
# the same rounds: median wall time from spawn to exit and peak resident memory of each, and
# whether the run mapped any GUI library. The state folder is made once and kept by the runs,
# as a module keeps its state between runs.
#   bench/tandrel_cli.sh [RUNS] [BIN_DIR]      (defaults: 200, build/default/bin)
set -euo pipefail
runs=${1:-200}
bin=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/default/bin}
tandrel=$bin/tandrel
timer=$bin/spawn-timer
for program in "$tandrel" "$timer"; do
  [ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
done

state=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-bench-XXXXXX")
trap 'rm -rf "$state"' EXIT
export TANDREL_STATE_DIR=$state
unset TANDREL_DEBUG LD_DEBUG

"$timer" "$runs" "$tandrel" /a 0x50 /r 0 -- /bin/true

gui=$(LD_DEBUG=libs "$tandrel" /a 0x50 /r 0 2>&1 >/dev/null | grep -Eic 'libQt|libX11|libxcb|libwayland|libGL') || true
echo "GUI libraries loaded by the command-line run: ${gui}"
[ "$gui" = 0 ]
