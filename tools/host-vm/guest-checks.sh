#!/bin/sh
# Runs inside the test machine: tandrel on the "host" board beside i2c-tools on the same buses.
# /dev/i2c-0 is the PIIX4 SMBus (EEPROMs at 0x50-0x57, I2C1 of the board), /dev/i2c-1 the
# i2c-stub with chips at 0x48 and 0x50 (I2C2). Both are SMBus-only adapters.
instance=2
. /bin/guest-lib.sh

settings 1 1
tandrel-board adapters > /tmp/adapters
check "adapters lists the stub" 1 "$(grep -c '/dev/i2c-1 .*"SMBus stub driver" .*smbus-quick' /tmp/adapters)"
check "adapters lists the PIIX4 SMBus" 1 "$(grep -c '/dev/i2c-0 .*"SMBus PIIX4 adapter at .*smbus-byte-data' /tmp/adapters)"
grep -q ' i2c ' /tmp/adapters && echo "note: an adapter claims plain I2C"

for bus in 0 1; do
    instance=$((bus + 1))
    check "scan of /dev/i2c-$bus as i2cdetect" "$(detected $bus)" "$(tandrel_out /i $instance /s)"
done

i2cset -y 1 0x50 0x10 0x5c
check "read what i2cset wrote" "0x5c" "$(tandrel_out /i 2 /a 0x50 /r 0x10)"
check "read as i2cget" "$(i2cget -y 1 0x50 0x10)" "$(tandrel_out /i 2 /a 0x50 /r 0x10)"
tandrel /i 2 /a 0x50 /w 0x11 0xab >/dev/null 2>&1
check "i2cget reads what tandrel wrote" "0xab" "$(i2cget -y 1 0x50 0x11)"
i2cset -y 0 0x51 0x05 0x77
check "the PIIX4 EEPROM reads what i2cset wrote" "0x77" "$(tandrel_out /i 1 /a 0x51 /r 0x05)"
check "and reads as i2cget" "$(( $(i2cget -y 0 0x51 0x06) ))" "$(( $(tandrel_out /i 1 /a 0x51 /r 0x06) ))"

settings 1 2
i2cset -y 1 0x50 0x20 0x1234 w   # a word goes out low byte first: 34 12
word=$(i2cget -y 1 0x50 0x20 w)
check "i2cget reads the word" "0x1234" "$word"
check "a 2-byte value reads most significant byte first" "0x3412" "$(tandrel_out /i 2 /a 0x50 /r 0x20)"
tandrel /i 2 /a 0x50 /w 0x30 0xbeef >/dev/null 2>&1
check "a 2-byte write as i2cget sees it" "0xefbe" "$(i2cget -y 1 0x50 0x30 w)"

settings 2 1
before=$(tandrel-board trace I2C2 | wc -l)
out=$(TANDREL_DEBUG=stderr tandrel /i 2 /a 0x50 /r 0x0010 2>&1 | tr -d '\r')
check "a 16-bit register read on an SMBus-only adapter fails" "0x0" "$(echo "$out" | grep '^0x')"
check "and says why" 1 "$(echo "$out" | grep -c 'has no plain I2C (I2C_FUNC_I2C) and this transfer has no SMBus equivalent')"
check "and sends nothing" "$before" "$(tandrel-board trace I2C2 | wc -l)"
check "the trace shows the host's messages" 1 \
    "$(tandrel-board trace I2C2 | grep -c 'I2C2 S 50W A 11 A AB A P  (message level)')"

settings 1 1
i2c_us=$(spawn_time 41 /usr/sbin/i2cget -y 1 0x50 0x10)
tandrel_us=$(spawn_time 41 /bin/tandrel /i 2 /a 0x50 /r 0x10)
true_us=$(spawn_time 41 /bin/true)
echo "TIMING i2cget ${i2c_us} us, tandrel ${tandrel_us} us, true ${true_us} us (medians of 41 runs)"

summary
