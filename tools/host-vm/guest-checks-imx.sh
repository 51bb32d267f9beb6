#!/bin/sh
# Runs inside the emulated i.MX7 board: the armhf tandrel on the "host" board beside i2c-tools on
# the SoC's own I2C controller (the kernel's i.MX driver: plain I2C, repeated starts). /dev/i2c-0
# is I2C1, with QEMU's EEPROMs at 0x50 (256 bytes) and 0x51 (4 KiB, two address bytes) and its
# DS1338 clock at 0x68, whose registers from 0x08 on are RAM (the 8-bit register checks: this
# QEMU's small EEPROM takes no writes).
instance=1
. /bin/guest-lib.sh

settings 1 1
tandrel-board adapters > /tmp/adapters
check "the controller speaks plain I2C" 1 "$(grep -c '^/dev/i2c-0 .* i2c ' /tmp/adapters)"
check "scan as i2cdetect" "$(detected 0)" "$(tandrel_out /i 1 /s)"
check "the scan finds the EEPROMs and the clock" "0x50 0x51 0x68" "$(tandrel_out /i 1 /s)"

i2cset -y 0 0x68 0x10 0x5c
check "read what i2cset wrote" "0x5c" "$(tandrel_out /i 1 /a 0x68 /r 0x10)"
check "read as i2cget" "$(( $(i2cget -y 0 0x68 0x10) ))" "$(( $(tandrel_out /i 1 /a 0x68 /r 0x10) ))"
tandrel /i 1 /a 0x68 /w 0x11 0xab >/dev/null 2>&1
check "i2cget reads what tandrel wrote" "0xab" "$(i2cget -y 0 0x68 0x11)"

settings 2 1
tandrel /i 1 /a 0x51 /w 0x0123 0x5a >/dev/null 2>&1
check "a 16-bit register write as i2ctransfer reads it" "0x5a" "$(i2ctransfer -y 0 w2@0x51 0x01 0x23 r1)"
i2ctransfer -y 0 w3@0x51 0x02 0x34 0x77
check "a 16-bit register read of what i2ctransfer wrote" "0x77" "$(tandrel_out /i 1 /a 0x51 /r 0x0234)"

settings 2 2
tandrel /i 1 /a 0x51 /w 0x0300 0xbeef >/dev/null 2>&1
check "a 2-byte write behind a 16-bit register" "0xbe 0xef" "$(i2ctransfer -y 0 w2@0x51 0x03 0x00 r2)"
check "and read back as one value" "0xbeef" "$(tandrel_out /i 1 /a 0x51 /r 0x0300)"
check "the trace shows the kernel's messages" 1 \
    "$(tandrel-board trace I2C1 | grep -c 'I2C1 S 51W A 03 A 00 A Sr 51R A BE A EF N P  (message level)')"

settings 1 1
i2c_us=$(spawn_time 15 /usr/sbin/i2cget -y 0 0x68 0x10)
tandrel_us=$(spawn_time 15 /bin/tandrel /i 1 /a 0x68 /r 0x10)
echo "TIMING i2cget ${i2c_us} us, tandrel ${tandrel_us} us (medians of 15 runs)"

summary
