#!/usr/bin/env bash
# tandrel on real kernel I2C adapters: boots a throw-away Linux machine (the machine's own
# Debian kernel under QEMU, software emulation) from an initramfs with the kernel's i2c-dev,
# i2c-stub and i2c-piix4 modules, at24 (a driver to own an address), softdog (a watchdog node),
# i2c-tools and tandrel, and runs guest-checks.sh in it.
# Usage: run-host-test.sh BIN_DIR   (the folder with tandrel and tandrel-board)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/vm-lib.sh"
bin=$(cd "${1:?usage: run-host-test.sh BIN_DIR}" && pwd)

kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
[ -n "$kernel" ] || { echo "no kernel in /boot (make setup installs linux-image-amd64)" >&2; exit 1; }
version=${kernel#/boot/vmlinuz-}
modules=/lib/modules/$version/kernel/drivers
for tool in qemu-system-x86_64 cpio busybox /usr/sbin/i2cget; do
    command -v "$tool" >/dev/null || { echo "missing $tool (make setup installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,sbin,usr/bin,usr/sbin,lib,lib64,proc,sys,dev,tmp,state,modules}

copy_with_libraries() {  # program, destination folder inside the root
    install -m 0755 "$1" "$root/$2/"
    case "$(LC_ALL=C readelf -lW "$1")" in *INTERP*) ;; *) return 0 ;; esac  # linked statically: no library
    ldd "$1" | grep -o '/[^ ]*' | while read -r library; do
        mkdir -p "$root$(dirname "$library")"
        cp -L "$library" "$root$library"
    done
}
cp "$(command -v busybox)" "$root/bin/busybox"
copy_with_libraries "$bin/tandrel" bin
copy_with_libraries "$bin/tandrel-board" bin
copy_with_libraries "$bin/tandrel-i2c" bin
for tool in i2cdetect i2cget i2cset i2cdump; do copy_with_libraries "/usr/sbin/$tool" usr/sbin; done
cc -O2 -static -o "$root/bin/spawn_time" "$here/spawn_time.c"
install -m 0644 "$here/guest-lib.sh" "$root/bin/guest-lib.sh"
install -m 0755 "$here/guest-checks.sh" "$root/bin/guest-checks"
install -m 0755 "$here/guest-checks-tool.sh" "$root/bin/guest-checks-tool"
cp "$modules"/i2c/{i2c-dev,i2c-smbus,i2c-stub,busses/i2c-piix4}.ko "$modules/misc/eeprom/at24.ko" \
    "$modules"/watchdog/{watchdog,softdog}.ko "$root/modules/"

cat > "$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
insmod /modules/i2c-dev.ko
insmod /modules/i2c-smbus.ko
insmod /modules/i2c-piix4.ko
insmod /modules/i2c-stub.ko chip_addr=0x50,0x48
echo "GUEST READY"
/bin/guest-checks-tool
/bin/guest-checks
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) > "$work/initramfs.gz"

log=$work/console.log
timeout 300 qemu-system-x86_64 -m 512 -cpu max -nographic -no-reboot -kernel "$kernel" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 quiet panic=-1" > "$log" 2>&1 || true
report_console "$log"
