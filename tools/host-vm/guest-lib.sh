# Shared by the checks that run inside the test machines (sourced; busybox sh). The instance the
# settings file names is $instance.
export TANDREL_BOARD=host TANDREL_STATE_DIR=/state PATH=/bin:/sbin:/usr/bin:/usr/sbin
passed=0
failed=0
check() {  # name, expected, actual
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1)); echo "PASS $1"
    else
        failed=$((failed + 1)); echo "FAIL $1: expected [$2], got [$3]"
    fi
}
settings() {  # offsetwidth datawidth
    mkdir -p /state/fs/Windows
    printf '[i2c]\ninstance=%s\nspeed=100000\nslaveaddrsize=7\noffsetwidth=%s\ndatawidth=%s\n' "$instance" "$1" "$2" \
        > /state/fs/Windows/Tandrel.ini
}
tandrel_out() { tandrel "$@" 2>/dev/null | tr -d '\r' | tr '\n' ' ' | sed 's/ $//'; }
detected() {  # the addresses i2cdetect finds on bus $1, as 0x.. words
    i2cdetect -y -q "$1" | sed 1d | cut -c5- | tr ' ' '\n' | grep -E '^[0-9a-f]{2}$|^UU$' | sed 's/^/0x/' | tr '\n' ' ' | sed 's/ $//'
}
summary() { echo "$passed passed, $failed failed"; }
