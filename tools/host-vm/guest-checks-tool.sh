#!/bin/sh
# Runs inside the test machine before guest-checks (which loads and unloads drivers): tandrel-i2c on the "host" board beside
# i2c-tools on the same chips. I2C1 is /dev/i2c-0 (PIIX4 SMBus, EEPROMs at 0x50-0x57), I2C2
# /dev/i2c-1 (i2c-stub, chips at 0x48 and 0x50); both SMBus-only adapters.
instance=2
. /bin/guest-lib.sh
# The real i2c-tools by their full paths: busybox has applets of the same names on PATH.
sbin=/usr/sbin
echo "note: $($sbin/i2cdetect -V 2>&1 | head -n 1)"
tool=tandrel-i2c
lines() { tr '\n' ' ' | sed 's/ $//'; }
# A table as one line (trailing blanks dropped, rows joined by |), so a difference shows whole.
table() { sed 's/ *$//' | tr '\n' '|'; }

for bus in 0 1; do
    n=$((bus + 1))
    check "tool: the grid of /dev/i2c-$bus as i2cdetect draws it" "$($sbin/i2cdetect -y "$bus" | table)" \
        "$($tool scan "$n" | sed 1d | table)"
    check "tool: the list of /dev/i2c-$bus" \
        "$($sbin/i2cdetect -y "$bus" | sed 1d | cut -c5- | tr ' ' '\n' | grep -E '^[0-9a-f]{2}$' | sed 's/^/0x/' | lines)" \
        "$($tool scan --list "$n" | lines)"
    check "tool: the scan names the adapter" 1 "$($tool scan "$n" | head -n 1 | grep -c "adapter /dev/i2c-$bus ")"
done

$sbin/i2cset -y 1 0x50 0x12 0x6b
check "tool: get as i2cget" "$($sbin/i2cget -y 1 0x50 0x12)" "$($tool get 2 0x50 0x12)"
$sbin/i2cset -y 1 0x50 0x20 0x1234 w
check "tool: a little-endian word as i2cget reads it" "$($sbin/i2cget -y 1 0x50 0x20 w)" "$($tool get 2 0x50 0x20 -w 2 --le)"
$tool set 2 0x50 0x13 0x44 --verify
check "tool: i2cget reads what set wrote" "0x44" "$($sbin/i2cget -y 1 0x50 0x13)"
check "tool: the dump as i2cdump shows it" "$($sbin/i2cdump -y 1 0x50 b | table)" "$($tool dump 2 0x50 | table)"
check "tool: a write-then-read transfer as i2cget" "$($sbin/i2cget -y 1 0x50 0x12)" "$($tool transfer 2 w1@0x50 0x12 r1)"
$tool transfer 2 w2@0x50 0x14 0x99
check "tool: i2cget reads what a transfer wrote" "0x99" "$($sbin/i2cget -y 1 0x50 0x14)"
check "tool: the PIIX4 EEPROM reads as i2cget" "$($sbin/i2cget -y 0 0x51 0x05)" "$($tool get 1 0x51 0x05)"

out=$($tool get 2 0x51 0 2>/tmp/err); code=$?
check "tool: no slave at 0x51 fails with 1" "1:" "$code:$out"
check "tool: in one line on standard error" 1 "$(grep -c '^tandrel-i2c: read from I2C2: ' /tmp/err)"
before=$(tandrel-board trace I2C2 | wc -l)
$tool get 2 0x50 0x0010 -r 16 2>/tmp/err; code=$?
check "tool: a 16-bit register on an SMBus-only adapter fails with 1" 1 "$code"
check "tool: and sends nothing" "$before" "$(tandrel-board trace I2C2 | wc -l)"

summary
