#!/usr/bin/env bash
# Every C++ file of the tree is laid out as .clang-format says. Names each file that is not and
# exits 1; with --fix, lays them out in place instead.
#
# Usage: tools/check-format.sh [--fix] [ROOT]   (default: the tree this script lies in)
# The layout is clang-format 14's (Debian's clang-format package); another version may lay
# some lines out otherwise, so the check asks for that one.
set -euo pipefail

fix=0
if [ "${1:-}" = --fix ]; then fix=1; shift; fi
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
    echo "format: clang-format is not installed (make setup installs it)" >&2
    exit 1
fi
case "$("$formatter" --version)" in
    *" 14."*) ;;
    *) echo "format: $formatter is not clang-format 14: $("$formatter" --version)" >&2; exit 1 ;;
esac

# The tracked files in a checkout (build folders and scratch files stay out), else every file.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    list_sources() { git ls-files -z -- '*.cpp' '*.h'; }
else
    list_sources() { find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0; }
fi

if [ "$fix" = 1 ]; then
    list_sources | xargs -0 -r -n 50 -P "$(nproc)" "$formatter" -i
    exit 0
fi

# Each file is checked on its own and named in one short write, so parallel checks never mix
# their lines.
unformatted=$(list_sources | xargs -0 -r -n 50 -P "$(nproc)" sh -c \
    'formatter=$1; shift; for f; do "$formatter" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' \
    sh "$formatter" | sort)
if [ -n "$unformatted" ]; then
    echo "$unformatted" | sed 's/^/format: not laid out as .clang-format says: /'
    echo "format: $(echo "$unformatted" | wc -l) file(s); lay them out with: make format"
    exit 1
fi
