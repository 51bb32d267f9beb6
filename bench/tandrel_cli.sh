#!/usr/bin/env bash
# Whole-process cost of one command-line run, tandrel /a 0x50 /r 0, paired with /bin/true in
# the same rounds: median wall time from spawn to exit and peak resident memory of each, and
# whether the run mapped any GUI library. Each state folder is made once and kept by the runs,
# as a module keeps its state between runs; the second one holds a registry that took 100 000
# writes first (start-up must not grow with them); the third reads the same board from a TOML
# file (the preset's own text), which must cost no more than the preset beyond its one parse.
#   bench/tandrel_cli.sh [RUNS] [BIN_DIR]      (defaults: 300, build/default/bin)
# The folders go to /dev/shm where there is one (TMPDIR otherwise): the writes are synced to
# disk one by one, which a disk takes minutes for.
set -euo pipefail
runs=${1:-300}
bin=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/default/bin}
tandrel=$bin/tandrel
timer=$bin/spawn-timer
for program in "$tandrel" "$timer" "$bin/registry-fill" "$bin/tandrel-board"; do
  [ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
done

base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
fresh=$(mktemp -d "$base/tandrel-bench-XXXXXX")
written=$(mktemp -d "$base/tandrel-bench-XXXXXX")
from_file=$(mktemp -d "$base/tandrel-bench-XXXXXX")
times=$(mktemp "${TMPDIR:-/tmp}/tandrel-bench-XXXXXX")
trap 'rm -rf "$fresh" "$written" "$from_file" "$times"' EXIT
unset TANDREL_DEBUG LD_DEBUG TANDREL_STATE_DIR
TANDREL_STATE_DIR=$written "$bin/registry-fill" 100000
"$bin/tandrel-board" presets --toml imx7 > "$from_file/imx7.toml"

"$timer" "$runs" TANDREL_STATE_DIR="$fresh" "$tandrel" /a 0x50 /r 0 \
  -- TANDREL_STATE_DIR="$written" "$tandrel" /a 0x50 /r 0 \
  -- TANDREL_STATE_DIR="$from_file" TANDREL_BOARD="$from_file/imx7.toml" "$tandrel" /a 0x50 /r 0 -- /bin/true |
  tee "$times"
echo "(the second tandrel: its registry took 100 000 writes first; the third: imx7 from a TOML file)"
awk '/median/ { for (i = 1; i < NF; i++) if ($i == "median") t[n++] = $(i + 1) }
  END { if (n == 4) printf "each against /bin/true: %.2f x, %.2f x, %.2f x\n", t[0] / t[3], t[1] / t[3], t[2] / t[3] }' "$times"

# A program linked statically maps no library at all; a dynamically linked one is asked its loader.
if LC_ALL=C readelf -lW "$tandrel" 2>/dev/null | grep -q 'INTERP'; then
  gui=$(TANDREL_STATE_DIR=$fresh LD_DEBUG=libs "$tandrel" /a 0x50 /r 0 2>&1 >/dev/null | grep -Eic 'libQt|libX11|libxcb|libwayland|libGL') || true
  echo "GUI libraries loaded by the command-line run: ${gui}"
  [ "$gui" = 0 ]
else
  echo "GUI libraries loaded by the command-line run: none (tandrel is linked statically)"
fi
