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
