#!/usr/bin/env bash
# Lets ARM programs run as if they were native: the armhf tests start tandrel and tandrel-board
# as child processes, which the kernel hands to qemu-arm through binfmt_misc. Needs root the
# first time (the registration lasts until the machine restarts).
set -euo pipefail
misc=/proc/sys/fs/binfmt_misc
[ -e "$misc/qemu-arm" ] && exit 0
if [ ! -e "$misc/register" ]; then
    mount -t binfmt_misc binfmt_misc "$misc" 2>/dev/null || true
fi
[ -e "$misc/qemu-arm" ] && exit 0
if [ ! -w "$misc/register" ]; then
    echo "cannot register qemu-arm for ARM programs ($misc/register is not writable: run as root once)" >&2
    exit 1
fi
# The ELF header of a 32-bit little-endian ARM executable; F opens the interpreter now, so the
# registration works in other mount namespaces too.
printf '%s' ':qemu-arm:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-arm:OCF' \
    > "$misc/register"
