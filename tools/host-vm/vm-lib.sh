# Shared by the scripts that boot a test machine (sourced; bash).

# What the machine's console said of its checks, and the exit code they give: their lines, then
# the summary ("N passed, M failed"); a machine that never got there fails with its console's end.
report_console() {  # console log
    tr -d '\r' < "$1" | grep -E '^(PASS|FAIL|TIMING|note:)' || true
    # Each check script ends with its summary; the run passes when there is one and none failed.
    local summaries
    summaries=$(tr -d '\r' < "$1" | grep -E '^[0-9]+ passed, [0-9]+ failed$')
    if [ -z "$summaries" ]; then
        echo "the test machine did not finish; its console:" >&2
        tail -n 40 "$1" >&2
        echo "0 passed, 1 failed"
        return 1
    fi
    echo "$summaries" | awk '{ passed += $1; failed += $3 } END { printf "%d passed, %d failed\n", passed, failed; exit failed != 0 }'
}
