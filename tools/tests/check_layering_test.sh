#!/usr/bin/env bash
# The layering check on a small tree of its own: clean, it passes; with crossing includes (by
# name and by relative path) for every rule, it fails and names each of them and nothing else.
set -euo pipefail

check=${1:?usage: check_layering_test.sh tools/check-layering.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

write() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "${@:2}" > "$tree/$1"; }
write ce/board/ce/board_access.h '#include "sim/board.h"'
write ce/inc/ce/types.h '#include <cstdint>'
write ce/src/board.cpp '#include "ce/board_access.h"' '#include <linux/i2c.h>'
write sim/inc/sim/board.h '#include <cstdint>'
write i2c/inc/i2c.h '#include "ce/types.h"'
write i2c/src/i2c_front.cpp '#include "i2c.h"' '#include "param.h"'
write i2c/tests/board_test.cpp '#include "sim/board.h"' '#include "ce/board_access.h"'
write common/inc/param.h '#include "ce/types.h"'
write app/src/main.cpp '#include "i2c.h"'

if ! out=$("$check" "$tree"); then
    echo "a clean tree failed:"; echo "$out"; exit 1
fi

write app/src/main.cpp '#include "i2c.h"' '  #  include <sim/board.h>'
write gpio/src/gpio_pins.cpp '#include "ce/board_access.h"'
write ce/inc/ce/kernel.h '#include "sim/board.h"'
write ce/src/registry.cpp '#include "param.h"'
write sim/src/board.cpp '#include "sim/board.h"' '#include "ce/types.h"'
write sim/src/bus.cpp '#include <windows.h>' '#include "i2c.h"'
write platform/src/map.cpp '#include "../../ce/board/ce/board_access.h"' '#include "./map.h"'
write ce/src/bus.cpp '#include "../../i2c/inc/i2c.h"' '#include "../src/bus.h"'

status=0
out=$("$check" "$tree") || status=$?
expected="app/src/main.cpp:2: system code includes sim/board.h
gpio/src/gpio_pins.cpp:1: system code includes ce/board_access.h
ce/inc/ce/kernel.h:1: a platform interface includes sim/board.h
ce/src/registry.cpp:1: the platform includes param.h
sim/src/board.cpp:2: the simulated module includes ce/types.h
sim/src/bus.cpp:1: the simulated module includes windows.h
sim/src/bus.cpp:2: the simulated module includes i2c.h
platform/src/map.cpp:1: system code includes ../../ce/board/ce/board_access.h
ce/src/bus.cpp:1: the platform includes ../../i2c/inc/i2c.h"
found=$(grep -v '^layering:' <<<"$out" | sort)
if [ "$status" -ne 1 ] || [ "$found" != "$(sort <<<"$expected")" ]; then
    echo "exit status $status (expected 1); the check printed:"; echo "$out"
    echo "expected these lines:"; echo "$expected"
    exit 1
fi
echo "the layering check names every crossing include"
