#!/usr/bin/env bash
# Measures the game's window against two bare Qt programs, side by side in one run under a private
# Xvfb: an empty window (one fixed 360 by 360 window, a 100 ms timer: tools/measure/bare_window.cpp)
# and the same window painting the title screen's texts in the game's face and its green vase from
# the game's sprite strips (tools/measure/bare_frame.cpp):
#   - time from start to the first content, the first moment the window holds a picture (its
#     pixels, read until they are not all one colour), game against the painting bare program, with
#     the CPU time the program took until then, and to the window's MapNotify (an Xlib watcher, no
#     polling), medians of alternating runs;
#   - peak resident memory, start-up alone and after 60 s;
#   - CPU over 60 s: the game kept in play with no keys (a game that ends is restarted with
#     Enter Enter, the only keys sent), the bare program idling with its timer;
#   - the clock over 60 s (600 ticks), timed by a second listener on the game's own Timer1
#     (tools/measure/tick_probe.cpp) and on the bare program's timer.
# Usage: tools/measure_shell.sh [BUILD_FOLDER] [START_RUNS] [start-up]   (start-up: skip the 60 s)
# The build folder needs the targets parumona, bare_window, bare_frame, tick_probe and map_watch.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build}")
runs=${2:-15}
only_start_up=$([ "${3:-}" = start-up ] && echo 1 || echo 0)
game="$build/parumona"
bare="$build/tools/measure/bare_window"
frame="$build/tools/measure/bare_frame"
probe="$build/tools/measure/tick_probe"
watch="$build/tools/measure/map_watch"
for p in "$game" "$bare" "$frame" "$probe" "$watch"; do
    [ -x "$p" ] || { echo "missing $p: build it first" >&2; exit 2; }
done

source tools/measure/measure_steps.sh

# Two servers: the game alone on the first, where its screen is read; the rest on the second.
start_xvfb main DISPLAY
export DISPLAY
start_xvfb probe probe_display
export QT_QPA_PLATFORM=xcb
mkdir "$work/run"
printf '0\r\n' >"$work/run/score.dat"
cd "$work/run"

# CPU time of a process and all its threads, in nanoseconds.
cpu_ns() {
    local sum=0 f
    for f in /proc/"$1"/task/*/schedstat; do
        read -r run _ <"$f" && sum=$((sum + run))
    done
    echo "$sum"
}

# --- start-up: alternate the three programs ---------------------------------------------------
echo "start-up: $runs runs of each, alternating" >&2
for who in game frame bare; do
    : >"$work/map.$who"; : >"$work/content.$who"; : >"$work/startcpu.$who"; : >"$work/rss.$who"
done
for ((i = 0; i < runs; i++)); do
    for who in bare frame game; do
        case $who in
        game) launch "$work/r" --content "$game" ;;
        frame) launch "$work/r" --content "$frame" ;;
        bare) launch "$work/r" "$bare" ;;  # an empty window stays of one colour
        esac
        value_of "$work/r" map_ms >>"$work/map.$who"
        if [ "$who" != bare ]; then
            value_of "$work/r" content_ms >>"$work/content.$who"
            value_of "$work/r" content_cpu_ms >>"$work/startcpu.$who"
        fi
        sleep 0.3  # let the first frame reach the screen before stopping
        kill "$child" 2>/dev/null || echo "run $i: $who had ended before it was stopped: $(cat "$work/r.err")" >&2
        wait "$watcher"
        value_of "$work/r" maxrss_kb >>"$work/rss.$who"
    done
done
if grep -q none "$work/content.game" "$work/content.frame"; then
    echo "a window showed no picture within 10 s" >&2
    exit 1
fi

# Each run of the game beside the painting bare program's run just before it: the median of those
# ratios is steadier than the ratio of medians when other work on the machine comes and goes.
paired() { paste -d' ' "$work/$1.game" "$work/$1.frame" | awk '{ print $1 / $2 }' | median; }
awk -v pc="$(paired content)" -v pr="$(paired rss)" \
    -v gu="$(median <"$work/startcpu.game")" -v fu="$(median <"$work/startcpu.frame")" -v gc="$(median <"$work/content.game")" -v fc="$(median <"$work/content.frame")" \
    -v gcmin="$(sort -n "$work/content.game" | head -n1)" -v fcmin="$(sort -n "$work/content.frame" | head -n1)" \
    -v gm="$(median <"$work/map.game")" -v fm="$(median <"$work/map.frame")" -v bm="$(median <"$work/map.bare")" \
    -v gr="$(median <"$work/rss.game")" -v fr="$(median <"$work/rss.frame")" -v br="$(median <"$work/rss.bare")" \
    -v runs="$runs" 'BEGIN {
    printf "                           game   bare frame    ratio   bare window    ratio\n"
    printf "first content (ms, med) %8.1f   %8.1f   %8.3f                          (min %.1f / %.1f, %d runs each)\n", gc, fc, gc / fc, gcmin, fcmin, runs
    printf "CPU to content (ms, med)%8.1f   %8.1f   %8.3f\n", gu, fu, gu / fu
    printf "window mapped (ms, med) %8.1f   %8.1f   %8.3f      %8.1f   %8.3f\n", gm, fm, gm / fm, bm, gm / bm
    printf "peak memory (MB, start) %8.1f   %8.1f   %8.3f      %8.1f   %8.3f\n", gr / 1024, fr / 1024, gr / fr, br / 1024, gr / br
    printf "median of the runs paired with the bare frame: first content %.3f, peak memory %.3f\n", pc, pr
}'
echo "(first content, ms: game $(tr '\n' ' ' <"$work/content.game"); bare frame $(tr '\n' ' ' <"$work/content.frame"))"
echo "(peak memory, kB: game $(tr '\n' ' ' <"$work/rss.game"); bare frame $(tr '\n' ' ' <"$work/rss.frame"))"
[ "$only_start_up" = 1 ] && exit 0

# --- 60 s: CPU and memory of the real programs, the clock through the probes ----------------
echo "60 s of play, CPU, memory and clock" >&2
launch "$work/cpu.game" "$game"
game_watcher=$watcher game_pid=$child
value_of "$work/cpu.game" map_ms >/dev/null
DISPLAY=$probe_display launch "$work/cpu.bare" "$bare"  # away from the game's window
bare_watcher=$watcher bare_pid=$child
value_of "$work/cpu.bare" map_ms >/dev/null
wid=$(xdotool search --sync --onlyvisible --pid "$game_pid" | head -n1)
DISPLAY=$probe_display "$probe" 600 >"$work/ticks.game" 2>/dev/null &
pids+=($!); probe_pid=$!
DISPLAY=$probe_display "$bare" 600 >"$work/ticks.bare" 2>/dev/null &
pids+=($!); bare_ticks_pid=$!

xdotool windowfocus --sync "$wid" key Return
sleep 1
game_cpu0=$(cpu_ns "$game_pid"); bare_cpu0=$(cpu_ns "$bare_pid"); t0=$(date +%s%N)
restarts=0
# In play the wall at the well's left edge is drawn; on the other screens that spot is black.
while [ $(( ($(date +%s%N) - t0) / 1000000 )) -lt 60000 ]; do
    sleep 0.5
    # The dump ends in the window's 360 by 360 pixels, four bytes each, the unused one last when
    # its header's byte order (the byte at 31) is 0 and first otherwise.
    xwd -silent -id "$wid" >"$work/spot.xwd"
    order=$(od -An -tu1 -j31 -N1 "$work/spot.xwd" | xargs)
    read -r b0 b1 b2 b3 < <(tail -c $(( (360 * 360 - 18 * 360 - 18) * 4 )) "$work/spot.xwd" |
        head -c 4 | od -An -tu1)
    spot="$b1 $b2 $b3"
    [ "$order" != 0 ] || spot="$b0 $b1 $b2"
    if [ "$spot" = "0 0 0" ]; then
        xdotool windowfocus --sync "$wid" key Return key Return
        restarts=$((restarts + 1))
    fi
done
game_cpu1=$(cpu_ns "$game_pid"); bare_cpu1=$(cpu_ns "$bare_pid"); t1=$(date +%s%N)
kill "$game_pid" "$bare_pid"
wait "$game_watcher" "$bare_watcher"
wait "$probe_pid" "$bare_ticks_pid"

# --- report of the 60 s -----------------------------------------------------------------------
wall=$((t1 - t0))
awk -v g0="$game_cpu0" -v g1="$game_cpu1" -v b0="$bare_cpu0" -v b1="$bare_cpu1" -v w="$wall" \
    -v gr60="$(value_of "$work/cpu.game" maxrss_kb)" -v br60="$(value_of "$work/cpu.bare" maxrss_kb)" \
    -v restarts="$restarts" 'BEGIN {
    printf "peak memory (MB, 60 s)  %8.1f                             %8.1f   %8.3f\n", gr60 / 1024, br60 / 1024, gr60 / br60
    printf "CPU over %.0f s (%%)      %8.3f                             %8.3f            (games restarted: %d)\n", w / 1e9, 100 * (g1 - g0) / w, 100 * (b1 - b0) / w, restarts
}'
cat "$work/ticks.game" "$work/ticks.bare"
