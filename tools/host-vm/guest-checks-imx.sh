#!/bin/sh
# Runs inside the emulated i.MX7 board: the armhf tandrel on the "host" board beside i2c-tools on
# the SoC's own I2C controller (the kernel's i.MX driver: plain I2C, repeated starts). /dev/i2c-0
# is I2C1, with QEMU's EEPROMs at 0x50 (256 bytes) and 0x51 (4 KiB, two address bytes) and its
# DS1338 clock at 0x68, whose registers from 0x08 on are RAM (the 8-bit register checks: this
# QEMU's small EEPROM takes no writes).
instance=1
. /bin/guest-lib.sh

check_i2c_tools
settings 1 1
tandrel-board adapters > /tmp/adapters
check "the controller speaks plain I2C" 1 "$(grep -c '^/dev/i2c-0 .*instance 1 .* i2c ' /tmp/adapters)"
# Every adapter the host board has an instance for scans as i2cdetect does.
sed -n 's|^/dev/i2c-\([0-9]*\) .* instance \([0-9][0-9]*\) .*|\1 \2|p' /tmp/adapters > /tmp/instances
while read -r bus number; do
    check "scan of /dev/i2c-$bus (instance $number) as i2cdetect" "$(detected "$bus")" "$(tandrel_out /i "$number" /s)"
done < /tmp/instances
check "the scan finds the EEPROMs and the clock" "0x50 0x51 0x68" "$(tandrel_out /i 1 /s)"
# An adapter no instance reaches is reached through a profile that names it.
profile_on /dev/i2c-3 > /tmp/i2c-3.toml
check "a profile reaches /dev/i2c-3 as I2C1" "$(detected 3)" \
    "$(export TANDREL_STATE_DIR=/state-i2c-3 TANDREL_BOARD=/tmp/i2c-3.toml; tandrel /i 1 /s 2>&1 | words)"

$I2CSET -y 0 0x68 0x10 0x5c
check "read what i2cset wrote" "0x5c" "$(tandrel_out /i 1 /a 0x68 /r 0x10)"
check "read as i2cget" "$(( $($I2CGET -y 0 0x68 0x10) ))" "$(( $(tandrel_out /i 1 /a 0x68 /r 0x10) ))"
tandrel /i 1 /a 0x68 /w 0x11 0xab >/dev/null 2>&1
check "i2cget reads what tandrel wrote" "0xab" "$($I2CGET -y 0 0x68 0x11)"

settings 2 1
tandrel /i 1 /a 0x51 /w 0x0123 0x5a >/dev/null 2>&1
check "a 16-bit register write as i2ctransfer reads it" "0x5a" "$($I2CTRANSFER -y 0 w2@0x51 0x01 0x23 r1)"
$I2CTRANSFER -y 0 w3@0x51 0x02 0x34 0x77
check "a 16-bit register read of what i2ctransfer wrote" "0x77" "$(tandrel_out /i 1 /a 0x51 /r 0x0234)"

settings 2 2
tandrel /i 1 /a 0x51 /w 0x0300 0xbeef >/dev/null 2>&1
check "a 2-byte write behind a 16-bit register" "0xbe 0xef" "$($I2CTRANSFER -y 0 w2@0x51 0x03 0x00 r2)"
check "and read back as one value" "0xbeef" "$(tandrel_out /i 1 /a 0x51 /r 0x0300)"
check "the trace shows the kernel's messages" 1 \
    "$(tandrel-board trace I2C1 | grep -c 'I2C1 S 51W A 03 A 00 A Sr 51R A BE A EF N P  (message level)')"

# Devices kernel drivers own are not touched, as i2c-tools leave them without -f.
settings 1 1
insmod /modules/at24.ko
echo 24c02 0x50 > /sys/bus/i2c/devices/i2c-0/new_device
echo ds1338 0x68 > /sys/bus/i2c/devices/i2c-0/new_device
check "i2cdetect shows the drivers' addresses as UU" "0x50 0x68" "$(owned 0)"
check "the scan leaves them out, as i2cdetect" "$(detected 0)" "$(tandrel_out /i 1 /s)"
check "and its debug output names both owners" 2 \
    "$(tandrel_debug /i 1 /s | grep -cE 'address (0x50 is owned by the kernel driver at24|0x68 is owned by the kernel driver rtc-ds1307); not probed')"
check "adapters names both owners" 2 "$(tandrel-board adapters | grep -cE '^  0x(50|68) owned by the kernel driver')"
before=$(trace_lines I2C1)
out=$(tandrel_debug /i 1 /a 0x68 /w 0 0x80)
check "a write to the clock's seconds behind its driver is refused" 1 \
    "$(echo "$out" | grep -c 'address 0x68 is owned by the kernel driver rtc-ds1307; nothing sent')"
check "and sends nothing" "$before" "$(trace_lines I2C1)"
check "i2cset refuses it too" 1 "$($I2CSET -y 0 0x68 0 0x80 2>&1 | grep -c 'Device or resource busy')"
echo 0x50 > /sys/bus/i2c/devices/i2c-0/delete_device
echo 0x68 > /sys/bus/i2c/devices/i2c-0/delete_device

# Instance 1 is /dev/i2c-0 even while that adapter is gone.
echo 30a20000.i2c > /sys/bus/platform/drivers/imx-i2c/unbind
out=$(tandrel /i 1 /a 0x51 /r 0 2>&1 >/dev/null | head -n 1)
check "with I2C1's adapter unbound instance 1 fails naming its node" \
    "tandrel: I2C1: cannot open /dev/i2c-0: No such file or directory (is the adapter's driver and i2c-dev loaded?)" "$out"
echo 30a20000.i2c > /sys/bus/platform/drivers/imx-i2c/bind
check "and reaches it again once it is back" "0x5c" "$(tandrel_out /i 1 /a 0x68 /r 0x10)"

# Only i2c-dev nodes are opened: a watchdog starts when it is opened.
insmod /modules/softdog.ko soft_noboot=1
check_watchdog_refused

# A real bus is shown as such (this device tree gives no rate); a waveform needs line timing.
check "show marks the real bus" 1 \
    "$(tandrel-board show | grep -c '^I2C1  *index 0, the machine.s adapter /dev/i2c-0 ("30a20000.i2c"), at the rate its driver sets (the kernel does not tell it)$')"
out=$(tandrel-board trace --vcd /tmp/i2c1.vcd I2C1 2>&1; echo "exit $?")
check "no waveform of a message-level bus" 1 "$(echo "$out" | grep -c 'not the timing of its lines; no waveform written')"
check "with exit code 1" "exit 1" "$(echo "$out" | tail -n 1)"

settings 1 1
i2c_us=$(spawn_time 15 $I2CGET -y 0 0x68 0x10)
tandrel_us=$(spawn_time 15 /bin/tandrel /i 1 /a 0x68 /r 0x10)
echo "TIMING i2cget ${i2c_us} us, tandrel ${tandrel_us} us (medians of 15 runs)"

summary
