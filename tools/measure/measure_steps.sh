# Steps that the window measurements share (tools/measure_shell.sh,
# tools/measure_startup_instructions.sh); sourced, not run. The sourcing script sets "watch" to
# the map_watch program. This makes the scratch folder "work" and ends, on exit, every process that
# a step started and was recorded in "pids", then removes the folder.

work=$(mktemp -d)
pids=()
end_started() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap end_started EXIT

# Starts a private Xvfb named $1 and sets the variable named $2 to its display (":N").
start_xvfb() {
    local name=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display.$name" \
        >"$work/xvfb.$name.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display.$name" ] && break; sleep 0.1; done
    [ -s "$work/display.$name" ] || { echo "Xvfb $name did not start" >&2; return 1; }
    printf -v "$2" ':%s' "$(head -n1 "$work/display.$name")"
}

# Waits for a line "KEY value" in file $1 and prints the value; $3 is how many times to look,
# 20 a second (default 600: 30 s).
value_of() {
    local file=$1 key=$2 tries=${3:-600}
    for _ in $(seq "$tries"); do
        local v
        v=$(sed -n "s/^$key //p" "$file" 2>/dev/null | head -n1)
        [ -n "$v" ] && { echo "$v"; return; }
        sleep 0.05
    done
    echo "timed out waiting for $key in $file" >&2
    return 1
}

# Starts $2... under the watcher with its report in $1; sets watcher and child.
launch() {
    local report=$1
    shift
    "$watch" "$@" >"$report" 2>"$report.err" &
    watcher=$!
    pids+=("$watcher")
    child=$(value_of "$report" pid)
    pids+=("$child")
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
