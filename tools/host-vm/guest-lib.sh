# Shared by the checks that run inside the test machines (sourced; busybox sh). The instance the
# settings file names is $instance. i2c-tools are called by their full paths: busybox has
# applets of the same names, which the shell would run first.
export TANDREL_BOARD=host TANDREL_STATE_DIR=/state PATH=/bin:/sbin:/usr/bin:/usr/sbin
I2CDETECT=/usr/sbin/i2cdetect I2CGET=/usr/sbin/i2cget I2CSET=/usr/sbin/i2cset I2CTRANSFER=/usr/sbin/i2ctransfer
passed=0
failed=0
check() {  # name, expected, actual
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1)); echo "PASS $1"
    else
        failed=$((failed + 1)); echo "FAIL $1: expected [$2], got [$3]"
    fi
}
check_i2c_tools() {  # the comparisons below are worth nothing against anything else
    check "the checks compare with i2c-tools 4.3" "i2cdetect version 4.3" "$($I2CDETECT -V 2>&1)"
}
settings() {  # offsetwidth datawidth
    mkdir -p /state/fs/Windows
    printf '[i2c]\ninstance=%s\nspeed=100000\nslaveaddrsize=7\noffsetwidth=%s\ndatawidth=%s\n' "$instance" "$1" "$2" \
        > /state/fs/Windows/Tandrel.ini
}
words() { tr -d '\r' | tr '\n' ' ' | sed 's/ $//'; }
tandrel_out() { tandrel "$@" 2>/dev/null | words; }
tandrel_debug() { TANDREL_DEBUG=stderr tandrel "$@" 2>&1 | tr -d '\r'; }
trace_lines() { tandrel-board trace "$1" | wc -l; }
# The cells i2cdetect probed on a bus ([-q|-r] BUS): "0xNN found" or "0xNN UU" (a driver owns it).
scan_cells() {
    $I2CDETECT -y "$@" 2>/dev/null | awk 'NR > 1 { for (j = 0; j < 16; j++) {
        c = substr($0, 5 + 3 * j, 2); a = (NR - 2) * 16 + j
        if (c == "UU") printf "0x%02x UU\n", a; else if (c ~ /^[0-9a-f][0-9a-f]$/) printf "0x%02x found\n", a } }'
}
detected() { scan_cells "$@" | awk '$2 == "found" { print $1 }' | words; }
owned() { scan_cells "$@" | awk '$2 == "UU" { print $1 }' | words; }
# The host board's profile with I2C1 on the adapter given (and none of its simulated devices).
profile_on() {
    tandrel-board presets --toml imx7 | awk -v node="$1" '
        /^\[/ { device = n == 1 && /^\[\[i2c\.devices\]\]/ }
        /^\[\[i2c\]\]/ { n++ }
        device { next }
        { print }
        /^index = 0$/ && n == 1 { printf "adapter = \"%s\"\n", node }'
}
check_watchdog_refused() {  # with /dev/watchdog there: opening it would start it
    profile_on /dev/watchdog > /tmp/watchdog.toml
    out=$(TANDREL_STATE_DIR=/state-watchdog TANDREL_BOARD=/tmp/watchdog.toml tandrel /a 0x50 /r 0 2>&1 >/dev/null | head -n 1)
    check "a watchdog as the adapter is refused" \
        "tandrel: I2C1: /dev/watchdog is no I2C adapter (not a character device of i2c-dev, major 89); not opened" "$out"
    check "and was never opened" 0 "$(dmesg | grep -c 'watchdog did not stop')"
}
summary() { echo "$passed passed, $failed failed"; }
