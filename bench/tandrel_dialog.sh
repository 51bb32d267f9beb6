#!/usr/bin/env bash
# The dialog's start-up: the time from spawn to the first frame of tandrel's dialog (tandrel
# without words, saving its first frame and closing) against a bare Qt Widgets dialog with the
# same controls (bare-dialog), in the same rounds: on Qt's offscreen platform, and on an X
# server (Xvfb) where there is one. Each program writes a line at its first frame; spawn-timer
# takes its arrival on the monotonic clock.
#   bench/tandrel_dialog.sh [RUNS] [BIN_DIR]      (defaults: 20, build/default/bin)
set -euo pipefail
runs=${1:-20}
bin=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/default/bin}
for program in "$bin/tandrel" "$bin/bare-dialog" "$bin/spawn-timer"; do
  [ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
done

state=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-bench-XXXXXX")
trap 'rm -rf "$state"' EXIT
unset TANDREL_DEBUG LD_DEBUG

# spawn-timer's two lines, then the ratio of their medians.
pair() {
  "$@" "$bin/spawn-timer" --until "first frame" "$runs" \
    TANDREL_STATE_DIR="$state" TANDREL_UI_SCREENSHOT="$state/dialog.png" "$bin/tandrel" -- "$bin/bare-dialog" |
    tee "$state/times"
  awk '/median/ { for (i = 1; i < NF; i++) if ($i == "median") t[n++] = $(i + 1) }
    END { if (n == 2) printf "tandrel'"'"'s first frame: %.2f x the bare dialog'"'"'s\n", t[0] / t[1] }' "$state/times"
}

echo "offscreen:"
pair env QT_QPA_PLATFORM=offscreen
if command -v xvfb-run > /dev/null; then
  echo "X (Xvfb):"
  pair xvfb-run -a -s "-screen 0 1024x768x24" env -u QT_QPA_PLATFORM
fi
