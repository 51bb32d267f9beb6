#!/usr/bin/env bash
# Writes app/tandrel.order: the functions that one-shot runs of tandrel execute (/a 0x50 /r 0 and
# a scan, on the default board and on a Vybrid and a Tegra 3 module), as callgrind sees them.
# The linker lays these out together at the start of the program's code, so a short run touches
# fewer pages of it. A function missing from the list only costs a page more; run this again
# when start-up code changes much.
#   app/update_tandrel_order.sh [BIN_DIR]      (default: build/default/bin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/default/bin}
command -v valgrind > /dev/null || { echo "valgrind is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset TANDREL_DEBUG TANDREL_STATE_DIR TANDREL_BOARD
for board in imx7 vybrid tegra3; do
  for words in "/a 0x50 /r 0" "/s"; do
    mkdir -p "$work/$board"
    # The first run lays the module out; the second is the one kept between runs. (tandrel
    # exits with 1 after a run.)
    TANDREL_STATE_DIR=$work/$board TANDREL_BOARD=$board "$bin/tandrel" $words > /dev/null || true
    TANDREL_STATE_DIR=$work/$board TANDREL_BOARD=$board valgrind --tool=callgrind --demangle=no \
      --compress-strings=no --callgrind-out-file="$work/out" "$bin/tandrel" $words > /dev/null 2>&1 || true
    # Function names as the linker knows them: no recursion marks, no bare addresses.
    sed -n 's/^fn=//p' "$work/out" | sed "s/'[0-9]*\$//" | grep -v -e '^0x' -e '^(' >> "$work/names"
  done
done
awk '!seen[$0]++' "$work/names" > "$here/tandrel.order"
echo "$(wc -l < "$here/tandrel.order") functions in $here/tandrel.order"
