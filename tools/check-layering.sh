#!/usr/bin/env bash
# The layers talk only downwards: the system (app, i2c, gpio, platform, common) sees the
# platform's services and never the simulated module; the simulated module sees nothing above
# it; the platform sees nothing of the system. The build keeps the system's include path free
# of the module's headers; this check reads every include of the tree, so a header reached some
# other way (a relative path, an include folder added to a target) fails as well.
#
# Usage: tools/check-layering.sh [ROOT]   (default: the tree this script lies in)
# Prints one line per include that crosses a layer and exits 1 if there is any.
set -euo pipefail

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

system_folders=()
for folder in app i2c gpio platform common; do
    [ -d "$folder" ] && system_folders+=("$folder")
done
source_pattern='.*\.\(h\|hpp\|c\|cc\|cpp\)'

# The headers the system owns: the system includes them by file name alone (a name with a
# folder, such as linux/i2c.h, is never one of them).
system_headers=$(find "${system_folders[@]}" -type f -name '*.h' -printf '%f\n' | sort -u)
# The platform's board headers (ce/board): for the platform, its tools and hardware tests.
board_headers=$(cd ce/board && find . -type f -name '*.h' -printf '%P\n' | sort -u)

# FILE:LINE:NAME for every #include of the files given on standard input.
includes_of() {
    xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' |
        sed -E 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1:\2/'
}

# Prints FILE:LINE: MESSAGE for each include that the layer of FILE may not use: a name that
# matches $2 (extended regex) or is one of the names in $3 (one a line), or a relative include
# (../x.h) that lands in a folder of the tree matching $4. $1 says what the files are; the
# includes come on standard input.
forbid() {
    local what=$1 pattern=$2 names=$3 folders=$4
    awk -F: -v what="$what" -v pattern="$pattern" -v names="$names" -v folders="$folders" '
        BEGIN { n = split(names, list, "\n"); for (i = 1; i <= n; i++) if (list[i] != "") forbidden[list[i]] = 1 }
        # FILE'"'"'s folder joined with a relative NAME, the dots taken out: a path in the tree.
        function resolve(file, name,    parts, n, i, depth, out, path) {
            path = file; sub(/[^\/]*$/, "", path)
            n = split(path name, parts, "/"); depth = 0
            for (i = 1; i <= n; i++) {
                if (parts[i] == "" || parts[i] == ".") continue
                if (parts[i] == "..") { if (depth > 0) depth--; continue }
                out[++depth] = parts[i]
            }
            path = out[1]; for (i = 2; i <= depth; i++) path = path "/" out[i]
            return path
        }
        {
            name = $3
            if ((pattern != "" && name ~ pattern) || (name in forbidden) ||
                (name ~ /(^|\/)\.\.?\// && resolve($1, name) ~ folders))
                printf "%s:%s: %s includes %s\n", $1, $2, what, name
        }'
}

violations=$(
    # System code (tests excepted: they judge the system by looking at the hardware).
    find "${system_folders[@]}" -path '*/tests' -prune -o -type f -regex "$source_pattern" -print |
        includes_of | forbid "system code" '^sim/' "$board_headers" '^(sim|ce/board)/'
    # What the system sees of the platform.
    find ce/inc -type f -regex "$source_pattern" |
        includes_of | forbid "a platform interface" '^sim/' "$board_headers" '^(sim|ce/board)/'
    # The platform, all of it.
    find ce -type f -regex "$source_pattern" |
        includes_of | forbid "the platform" '' "$system_headers" '^(app|i2c|gpio|platform|common)/'
    # The simulated module, all of it.
    find sim -type f -regex "$source_pattern" |
        includes_of | forbid "the simulated module" '^(ce/|windows\.h$)' "$system_headers" \
            '^(ce|app|i2c|gpio|platform|common)/'
)

if [ -n "$violations" ]; then
    echo "$violations"
    echo "layering: $(echo "$violations" | wc -l) include(s) cross a layer (see docs/architecture.md)"
    exit 1
fi
echo "layering: every include stays in its layer"
