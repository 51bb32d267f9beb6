#!/bin/sh
# Runs inside the test machine: tandrel on the "host" board beside i2c-tools on the same buses.
# /dev/i2c-0 is the PIIX4 SMBus (EEPROMs at 0x50-0x57, I2C1 of the board), /dev/i2c-1 the
# i2c-stub with chips at 0x48 and 0x50 (I2C2). Both are SMBus-only adapters.
instance=2
. /bin/guest-lib.sh
STUB_DEFAULT=0x0C7F0000  # quick, send and receive byte, byte and word data, I2C block
restub() {  # functionality mask
    rmmod i2c-stub && insmod /modules/i2c-stub.ko chip_addr=0x50,0x48 functionality="$1"
}

check_i2c_tools
# Fresh chips and an empty trace: the scripting tool's checks used both before.
restub "$STUB_DEFAULT"
tandrel-board trace --clear
settings 1 1
tandrel-board adapters > /tmp/adapters
check "adapters lists the stub as instance 2" 1 "$(grep -c '^/dev/i2c-1 .*"SMBus stub driver" .*instance 2 .*smbus-quick' /tmp/adapters)"
check "adapters lists the PIIX4 SMBus as instance 1" 1 \
    "$(grep -c '^/dev/i2c-0 .*"SMBus PIIX4 adapter at .*instance 1 .*smbus-read-byte-data' /tmp/adapters)"
grep -q ' i2c ' /tmp/adapters && echo "note: an adapter claims plain I2C"

for bus in 0 1; do
    check "scan of /dev/i2c-$bus as i2cdetect" "$(detected $bus)" "$(tandrel_out /i $((bus + 1)) /s)"
done
# The EEPROMs at 0x50-0x57 take a receive byte, never a quick write, as i2cdetect probes them.
tandrel /i 1 /s >/dev/null 2>&1
check "the scan reads at 0x30-0x37 and 0x50-0x5F" 0 "$(tandrel-board trace I2C1 | grep -cE 'S (3[0-7]|5[0-9A-F])W')"
check "and writes quickly everywhere else" 0 "$(tandrel-board trace I2C1 | grep -E 'S [0-9A-F]{2}R' | grep -cvE 'S (3[0-7]|5[0-9A-F])R')"

$I2CSET -y 1 0x50 0x10 0x5c
check "read what i2cset wrote" "0x5c" "$(tandrel_out /i 2 /a 0x50 /r 0x10)"
check "read as i2cget" "$($I2CGET -y 1 0x50 0x10)" "$(tandrel_out /i 2 /a 0x50 /r 0x10)"
tandrel /i 2 /a 0x50 /w 0x11 0xab >/dev/null 2>&1
check "i2cget reads what tandrel wrote" "0xab" "$($I2CGET -y 1 0x50 0x11)"
$I2CSET -y 0 0x51 0x05 0x77
check "the PIIX4 EEPROM reads what i2cset wrote" "0x77" "$(tandrel_out /i 1 /a 0x51 /r 0x05)"
check "and reads as i2cget" "$(( $($I2CGET -y 0 0x51 0x06) ))" "$(( $(tandrel_out /i 1 /a 0x51 /r 0x06) ))"

settings 1 2
$I2CSET -y 1 0x50 0x20 0x1234 w   # a word goes out low byte first: 34 12
check "i2cget reads the word" "0x1234" "$($I2CGET -y 1 0x50 0x20 w)"
check "a 2-byte value reads most significant byte first" "0x3412" "$(tandrel_out /i 2 /a 0x50 /r 0x20)"
tandrel /i 2 /a 0x50 /w 0x30 0xbeef >/dev/null 2>&1
check "a 2-byte write as i2cget sees it" "0xefbe" "$($I2CGET -y 1 0x50 0x30 w)"

settings 2 1
before=$(trace_lines I2C2)
out=$(tandrel_debug /i 2 /a 0x50 /r 0x0010)
check "a 16-bit register read on an SMBus-only adapter fails" "0x0" "$(echo "$out" | grep '^0x')"
check "and says why, naming the adapter" 1 \
    "$(echo "$out" | grep -c '/dev/i2c-1 ("SMBus stub driver") cannot carry this transfer: it lacks plain I2C (I2C_FUNC_I2C), and the transfer has no SMBus equivalent; nothing sent')"
check "and sends nothing" "$before" "$(trace_lines I2C2)"
check "the trace shows the host's messages" 1 \
    "$(tandrel-board trace I2C2 | grep -c 'I2C2 S 50W A 11 A AB A P  (message level)')"

# A device a kernel driver owns is not touched, as i2c-tools leave it without -f.
settings 1 1
insmod /modules/at24.ko
echo 24c02 0x50 > /sys/bus/i2c/devices/i2c-1/new_device
check "i2cdetect shows the driver's address as UU" "0x50" "$(owned 1)"
check "the scan leaves the owned address out, as i2cdetect" "$(detected 1)" "$(tandrel_out /i 2 /s)"
check "and its debug output names it" 1 \
    "$(tandrel_debug /i 2 /s | grep -c 'address 0x50 is owned by the kernel driver at24; not probed')"
check "adapters names the owner" 1 "$(tandrel-board adapters | grep -c '^  0x50 owned by the kernel driver at24$')"
before=$(trace_lines I2C2)
out=$(tandrel_debug /i 2 /a 0x50 /w 0x12 0x99 /r 0x12)
check "a write and a read there are refused" 2 "$(echo "$out" | grep -c 'address 0x50 is owned by the kernel driver at24; nothing sent')"
check "and send nothing" "$before" "$(trace_lines I2C2)"
check "i2cget refuses it too" 1 "$($I2CGET -y 1 0x50 0x12 2>&1 | grep -c 'Device or resource busy')"
check "the byte is as it was" "0x00" "$($I2CGET -f -y 1 0x50 0x12)"
check "the program says so on standard error" 1 \
    "$(tandrel /i 2 /a 0x50 /r 0x12 2>&1 >/dev/null | grep -c '^tandrel: I2C2: read of register 0x12 failed: address 0x50 is owned by a kernel driver$')"
check "the stub's other chip still reads" "$(( $($I2CGET -y 1 0x48 0x00) ))" "$(( $(tandrel_out /i 2 /a 0x48 /r 0x00) ))"
echo 0x50 > /sys/bus/i2c/devices/i2c-1/delete_device

# An address that does not fit its width reaches no other slave: nothing is sent.
before=$(trace_lines I2C2)
out=$(tandrel /i 2 /a 0xd0 /w 0x10 0x5a 2>&1 >/dev/null)
check "a 7-bit address above 0x7f is refused" \
    "tandrel: I2C2: write of 0x5a to register 0x10 failed: address 0xd0 does not fit the address width" "$out"
printf '[i2c]\ninstance=2\nspeed=100000\nslaveaddrsize=10\noffsetwidth=1\ndatawidth=1\n' > /state/fs/Windows/Tandrel.ini
check "so is a 10-bit one, which the adapter's controller does not take" 1 \
    "$(tandrel /i 2 /a 0x150 /r 0x33 2>&1 >/dev/null | grep -c 'address 0x150 does not fit the address width')"
check "and neither sends anything" "$before" "$(trace_lines I2C2)"
settings 1 1

# What i2c-stub can be told to lack. The scan takes the other probe where one is missing; where
# i2cdetect's default mode skips those addresses, its forced mode probes them as tandrel does.
restub 0x0C7E0000  # no quick write
check "without quick write the scan reads everywhere, as i2cdetect -r" "$(detected -r 1)" "$(tandrel_out /i 2 /s)"
check "and finds what i2cdetect's default finds" "0x50" "$(detected 1)"
restub 0x0C7D0000  # no receive byte
check "without receive byte the scan writes everywhere, as i2cdetect -q" "$(detected -q 1)" "$(tandrel_out /i 2 /s)"
restub 0x0C7C0000  # neither
out=$(tandrel /i 2 /s 2>&1 | tr -d '\r')
check "without both the scan finds nothing and says why once" \
    'tandrel: I2C2: /dev/i2c-1 ("SMBus stub driver") cannot be scanned: it lacks both SMBus quick write and SMBus receive byte' "$out"
restub 0x0C7B0000  # receive byte without send byte
check "adapters shows receive byte without send byte, as i2cdetect -F" \
    "$($I2CDETECT -F 1 | grep -c 'SMBus Receive Byte *yes') $($I2CDETECT -F 1 | grep -c 'SMBus Send Byte *yes')" \
    "$(tandrel-board adapters | grep '^/dev/i2c-1 ' | grep -c smbus-receive-byte) $(tandrel-board adapters | grep '^/dev/i2c-1 ' | grep -c smbus-send-byte)"
restub 0x0C070000  # I2C block calls only for registers
$I2CSET -y 1 0x50 0x10 0x5c i
check "a byte read by I2C block read, as i2cget's i mode" "$($I2CGET -y 1 0x50 0x10 i 1)" "$(tandrel_out /i 2 /a 0x50 /r 0x10)"
tandrel /i 2 /a 0x50 /w 0x11 0xab >/dev/null 2>&1
check "a byte write by I2C block write" "0xab" "$($I2CGET -y 1 0x50 0x11 i 1)"
settings 1 2
$I2CSET -y 1 0x50 0x20 0x34 0x12 i
check "a 2-byte read by I2C block read" "0x3412" "$(tandrel_out /i 2 /a 0x50 /r 0x20)"
restub "$STUB_DEFAULT"
$I2CSET -y 1 0x50 0x10 0x5c

# Instance N is /dev/i2c-(N-1), whatever else comes and goes.
settings 1 1
out=$(tandrel /i 9 /a 0x50 /r 0 2>&1 >/dev/null | head -n 1)
check "an instance without its adapter names the node" \
    "tandrel: I2C4: cannot open /dev/i2c-8: No such file or directory (is the adapter's driver and i2c-dev loaded?)" "$out"
rmmod i2c-piix4
out=$(tandrel /i 1 /a 0x50 /r 0x10 2>&1 >/dev/null | head -n 1)
check "with the PIIX4 adapter gone instance 1 fails, not reaching the stub" \
    "tandrel: I2C1: cannot open /dev/i2c-0: No such file or directory (is the adapter's driver and i2c-dev loaded?)" "$out"
check "and instance 2 is still the stub" "0x5c" "$(tandrel_out /i 2 /a 0x50 /r 0x10)"
insmod /modules/i2c-piix4.ko

# Only i2c-dev nodes are opened: a watchdog starts when it is opened.
insmod /modules/watchdog.ko
insmod /modules/softdog.ko soft_noboot=1
check_watchdog_refused

# Simulated-only operations are refused on a real bus.
out=$(tandrel-board fault I2C2 stuck sda 2>&1; echo "exit $?")
check "a fault on a real bus is refused" 1 "$(echo "$out" | grep -c 'only a simulated bus has faults')"
check "with exit code 1" "exit 1" "$(echo "$out" | tail -n 1)"
check "devices marks the real bus" 1 "$(tandrel-board devices I2C2 | grep -c '^I2C2  the machine.s adapter /dev/i2c-1 ("SMBus stub driver"), at the rate its driver sets')"

settings 1 1
i2c_us=$(spawn_time 41 $I2CGET -y 1 0x50 0x10)
tandrel_us=$(spawn_time 41 /bin/tandrel /i 2 /a 0x50 /r 0x10)
true_us=$(spawn_time 41 /bin/true)
echo "TIMING i2cget ${i2c_us} us, tandrel ${tandrel_us} us, true ${true_us} us (medians of 41 runs)"

summary
