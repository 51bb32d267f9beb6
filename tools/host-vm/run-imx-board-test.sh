#!/usr/bin/env bash
# The armhf tandrel on an emulated i.MX7 board's own I2C controller: boots Debian's armhf kernel
# on QEMU's mcimx7d-sabre machine, with QEMU's EEPROMs and clock on the SoC's first I2C bus, and
# runs guest-checks-imx.sh in it beside i2c-tools (with at24 to own an address and softdog for
# a watchdog node). The armhf kernel, busybox and i2c-tools are
# Debian packages, fetched once into build/imx-vm (they cannot be installed beside the host's own).
# Usage: run-imx-board-test.sh ARMHF_BIN_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/vm-lib.sh"
bin=$(cd "${1:?usage: run-imx-board-test.sh ARMHF_BIN_DIR}" && pwd)
cache=$(cd "$here/../.." && pwd)/build/imx-vm
for tool in qemu-system-arm qemu-arm cpio arm-linux-gnueabihf-gcc; do
    command -v "$tool" >/dev/null || { echo "missing $tool (make setup-armhf installs it)" >&2; exit 1; }
done

mkdir -p "$cache/debs"
kernel_package=$(apt-cache depends linux-image-armmp:armhf 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9.]*-[0-9]*-armmp\).*/\1/p' | head -n 1)
[ -n "$kernel_package" ] || { echo "no armhf kernel package known to apt (make setup-armhf)" >&2; exit 1; }
for package in "$kernel_package" busybox-static i2c-tools libi2c0; do
    ls "$cache/debs/${package}_"*_armhf.deb >/dev/null 2>&1 && continue
    (cd "$cache/debs" && apt-get download -q "$package:armhf" >/dev/null 2>&1) || { echo "cannot fetch $package:armhf" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpacked=$work/unpacked
for deb in "$cache"/debs/*_armhf.deb; do dpkg-deb -x "$deb" "$unpacked"; done
version=${kernel_package#linux-image-}
kernel=$unpacked/boot/vmlinuz-$version
dtb=$unpacked/usr/lib/linux-image-$version/imx7d-sdb.dtb
modules=$unpacked/lib/modules/$version/kernel/drivers

root=$work/root
mkdir -p "$root"/{bin,sbin,usr/bin,usr/sbin,lib,proc,sys,dev,tmp,state,modules}
copy_with_libraries() {  # program, destination folder inside the root; libraries of the armhf system
    install -m 0755 "$1" "$root/$2/"
    case "$(LC_ALL=C readelf -lW "$1")" in *INTERP*) ;; *) return 0 ;; esac  # linked statically: no library
    LD_LIBRARY_PATH="$unpacked/usr/lib/arm-linux-gnueabihf" qemu-arm /lib/ld-linux-armhf.so.3 --list "$1" |
        grep -o '/[^ ]*' | while read -r library; do
            mkdir -p "$root$(dirname "$library")"
            cp -L "$library" "$root$library"
        done
}
cp "$unpacked/bin/busybox" "$root/bin/busybox"
cp -a "$unpacked/usr/lib/arm-linux-gnueabihf" "$root/lib/"
copy_with_libraries "$bin/tandrel" bin
copy_with_libraries "$bin/tandrel-board" bin
for tool in i2cdetect i2cget i2cset i2ctransfer; do
    install -m 0755 "$unpacked/usr/sbin/$tool" "$root/usr/sbin/"
done
copy_with_libraries "$unpacked/usr/sbin/i2cget" usr/sbin
arm-linux-gnueabihf-gcc -O2 -static -o "$root/bin/spawn_time" "$here/spawn_time.c"
install -m 0644 "$here/guest-lib.sh" "$root/bin/guest-lib.sh"
install -m 0755 "$here/guest-checks-imx.sh" "$root/bin/guest-checks"
cp "$modules"/i2c/{i2c-dev,busses/i2c-imx}.ko "$modules/misc/eeprom/at24.ko" "$modules/watchdog/softdog.ko" "$root/modules/"

cat > "$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
export LD_LIBRARY_PATH=/lib/arm-linux-gnueabihf
insmod /modules/i2c-dev.ko
insmod /modules/i2c-imx.ko
echo "GUEST READY"
/bin/guest-checks
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) > "$work/initramfs.gz"

log=$work/console.log
timeout 600 qemu-system-arm -M mcimx7d-sabre -m 512 -nographic -no-reboot -kernel "$kernel" -dtb "$dtb" \
    -initrd "$work/initramfs.gz" -append "console=ttymxc0 quiet panic=-1" \
    -device at24c-eeprom,bus=i2c-bus.0,address=0x50,rom-size=256 \
    -device at24c-eeprom,bus=i2c-bus.0,address=0x51,rom-size=4096 \
    -device ds1338,bus=i2c-bus.0,address=0x68 > "$log" 2>&1 || true
report_console "$log"
