# Shared by the scripts that boot a test machine (sourced; bash).

# What the machine's console said of its checks, and the exit code they give: their lines, then
# the summary ("N passed, M failed"); a machine that never got there fails with its console's end.
report_console() {  # console log
    tr -d '\r' < "$1" | grep -E '^(PASS|FAIL|TIMING|note:)' || true
    local summary
    summary=$(tr -d '\r' < "$1" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1)
    if [ -z "$summary" ]; then
        echo "the test machine did not finish; its console:" >&2
        tail -n 40 "$1" >&2
        echo "0 passed, 1 failed"
        return 1
    fi
    echo "$summary"
    [[ $summary == *" 0 failed" ]]
}
