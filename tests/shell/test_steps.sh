# Sourced by the real-window tests: reporting, failing, and waiting for a condition or a process.

note() { echo "[${SECONDS}s] $*"; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# True while the process runs; a finished child stays a zombie until it is waited for.
running() {
    local state
    read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" || return 1
    [ "$state" != Z ]
}
ended() { ! running "$1"; }

# Starts an Xvfb of the test's own with a screen of $1 (e.g. 800x600x24) on a display it picks
# itself, and sets xvfb_pid, display and DISPLAY; its output goes to $work/xvfb.log.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    display=":$(head -n1 "$work/display")"
    export DISPLAY=$display
}
