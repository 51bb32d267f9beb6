#!/usr/bin/env bash
# The Debian packages as a user gets them: lintian's verdict, then the host architecture's
# packages installed into an empty root with dpkg, and the installed programs run from there:
# the usage text, the versions, the manual pages, the shell completion and the dialog drawn
# off-screen by the installed plugin.
# Usage: check-packages.sh PACKAGE_DIR [ARMHF_PACKAGE_DIR]
set -uo pipefail
packages=$(cd "${1:?usage: check-packages.sh PACKAGE_DIR [ARMHF_PACKAGE_DIR]}" && pwd)
armhf=${2:-}
passed=0
failed=0
check() {  # name, expected, actual
    if [ "$2" = "$3" ]; then
        echo "PASS $1"; passed=$((passed + 1))
    else
        echo "FAIL $1: expected [$2], got [$3]"; failed=$((failed + 1))
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arch=$(dpkg --print-architecture)
debs=("$packages"/tandrel_*_"$arch".deb "$packages"/tandrel-dialog_*_"$arch".deb)
check "both $arch packages were built" 2 "$(ls "${debs[@]}" 2>/dev/null | wc -l)"
lint() {  # packages...: lintian's errors (warnings are listed, not failed)
    lintian --no-tag-display-limit "$@" > "$work/lintian" 2>&1
    grep -E '^[WI]: ' "$work/lintian" | sed 's/^/note: lintian: /' >&2
    grep -c '^E: ' "$work/lintian"
}
check "lintian finds no error in the $arch packages" 0 "$(lint "${debs[@]}")"
if [ -n "$armhf" ]; then
    armhf_debs=("$armhf"/tandrel_*_armhf.deb "$armhf"/tandrel-dialog_*_armhf.deb)
    check "both armhf packages were built" 2 "$(ls "${armhf_debs[@]}" 2>/dev/null | wc -l)"
    check "lintian finds no error in the armhf packages" 0 "$(lint "${armhf_debs[@]}")"
    check "the armhf programs are ARM programs" 1 \
        "$(dpkg-deb --fsys-tarfile "${armhf_debs[0]}" | tar -xO ./usr/bin/tandrel | file - | grep -c 'ARM, EABI5')"
fi
check "the programs' package needs no Qt" 0 "$(dpkg-deb -f "${debs[0]}" Depends | grep -c -i qt)"
check "the dialog's package needs Qt Widgets" 1 "$(dpkg-deb -f "${debs[1]}" Depends | grep -c 'libqt6widgets6')"
# Every dependency is one this machine's package system can satisfy.
check "apt can satisfy the packages' dependencies" 0 \
    "$(apt-get install --simulate -qq "${debs[@]}" > "$work/apt" 2>&1; echo $?)"

# An empty root with nothing but dpkg's database: the files land where the packages put them.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-script-chrootless -i "${debs[@]}" > "$work/dpkg" 2>&1
check "dpkg installs both packages" 2 "$(dpkg --root="$root" -l 'tandrel*' 2>/dev/null | grep -c '^ii')"
version=$(dpkg-deb -f "${debs[0]}" Version)

export TANDREL_STATE_DIR=$work/state
unset TANDREL_UI_PLUGIN TANDREL_BOARD
bin=$root/usr/bin
check "the installed tandrel prints its usage" "Tandrel V1.3" "$("$bin/tandrel" /h 2>/dev/null | head -n 1 | tr -d '\r')"
check "tandrel-board --version is the package's" "tandrel-board $version" "$("$bin/tandrel-board" --version)"
check "tandrel-board show names the version" 1 "$("$bin/tandrel-board" show | grep -c "^tandrel  *$version\$")"
if [ -x "$bin/tandrel-i2c" ]; then
    check "tandrel-i2c --version is the package's" "tandrel-i2c $version" "$("$bin/tandrel-i2c" --version)"
fi
check "the installed tandrel reads the default board's EEPROM" "0xff" "$("$bin/tandrel" /a 0x50 /r 0 | tr -d '\r')"

for page in "$root"/usr/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    text=$(MANWIDTH=80 man -l "$page" 2>"$work/man-errors" | col -b)
    check "man $name renders with its name" 1 "$(echo "$text" | grep -c "^NAME")"
    check "man $name renders without complaints" "" "$(cat "$work/man-errors")"
    check "man $name carries the version" 1 "$(echo "$text" | grep -c "Tandrel $version")"
done
check "every program has its manual page" "$(ls "$bin" | wc -l)" "$(ls "$root"/usr/share/man/man1 | wc -l)"

# The completion as bash runs it: the word list for a command line with the cursor at its end.
complete_words() {  # the words of a command line; prints the completions
    local program=$1
    PATH="$bin:$PATH" bash -c '
        . /usr/share/bash-completion/bash_completion
        . "$0"
        COMP_WORDS=("${@}"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
        "$(complete -p "$1" | sed "s/.*-F \([^ ]*\) .*/\1/")"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
        "$root/usr/share/bash-completion/completions/$program" "$@"
}
check "completion: commands" "fault " "$(complete_words tandrel-board fa)"
check "completion: presets after --board" "tegra2 tegra3 tegra3-ombrel " "$(complete_words tandrel-board --board teg)"
check "completion: the board's controllers" "I2C1 I2C2 I2C3 I2C4 " "$(complete_words tandrel-board devices '')"
check "completion: the controllers of the board named" "I2C1 I2C2 I2C3 I2C4 I2C9 " \
    "$(complete_words tandrel-board -b tegra3 fault '')"
check "completion: faults" "hold-sda " "$(complete_words tandrel-board fault I2C1 ho)"
if [ -x "$bin/tandrel-i2c" ]; then
    check "completion: the tool's commands" "dump " "$(complete_words tandrel-i2c du)"
    check "completion: the tool's instances" "I2C1 I2C2 I2C3 I2C4 I2C9 " "$(complete_words tandrel-i2c -b tegra3 get '')"
    check "completion: a command's options" "--probe " "$(complete_words tandrel-i2c scan --pr)"
    check "completion: eeprom actions" "verify " "$(complete_words tandrel-i2c eeprom ve)"
fi

# The dialog from the installed files: the plugin is found beside the installed program.
shot=$work/dialog.png
QT_QPA_PLATFORM=offscreen TANDREL_UI_SCREENSHOT=$shot "$bin/tandrel" > "$work/dialog.out" 2>&1
check "the installed dialog draws its window" PNG "$(head -c 4 "$shot" 2>/dev/null | tail -c 3)"
desktop-file-validate "$root/usr/share/applications/tandrel.desktop" > "$work/desktop" 2>&1
check "the desktop entry is valid" "" "$(cat "$work/desktop")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
