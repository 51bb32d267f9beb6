#!/usr/bin/env bash
# The layout check on a small tree of its own with the project's .clang-format: among many laid
# out files, the few that are not are named, each once and nothing else (the checks run in
# parallel); after --fix the tree passes.
set -euo pipefail

check=${1:?usage: check_format_test.sh tools/check-format.sh .clang-format}
style=${2:?usage: check_format_test.sh tools/check-format.sh .clang-format}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp "$style" "$tree/.clang-format"

for i in $(seq 1 200); do
    printf 'int value%d() { return %d; }\n' "$i" "$i" > "$tree/good$i.cpp"
done
printf 'int   crooked()  {return 1;}\n' > "$tree/bad1.cpp"
mkdir "$tree/sub" && printf 'struct S{int a;};\n' > "$tree/sub/bad2.h"

if out=$("$check" "$tree"); then
    echo "a tree with two crooked files passed"; exit 1
fi
named=$(echo "$out" | sed -n 's/^format: not laid out as .clang-format says: //p' | sort | tr '\n' ' ')
if [ "$named" != "./bad1.cpp ./sub/bad2.h " ]; then
    echo "expected bad1.cpp and sub/bad2.h to be named, got: $named"; echo "$out"; exit 1
fi

"$check" --fix "$tree"
if ! out=$("$check" "$tree"); then
    echo "the tree still fails after --fix:"; echo "$out"; exit 1
fi
