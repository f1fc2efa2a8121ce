#!/usr/bin/env bash
# Counts the instructions that the game's start-up takes against the bare program that draws the
# same title frame (tools/measure/bare_frame.cpp), under callgrind with a private Xvfb: each run
# counts from the program's exec until a fixed time after its window maps, with the title frame
# checked to be on the window by then. The programs alternate, so that both meet the same load
# on the machine. Unlike the wall clock, the count hardly moves from run to run.
# Usage: tools/measure_startup_instructions.sh [BUILD_FOLDER] [RUNS] [SECONDS_AFTER_MAP] [PROFILES]
#   defaults: build, 3 runs of each, 2.5 s; with a PROFILES folder, each run's callgrind file and
#   its inclusive annotation are kept there, and the game's top ten inclusive entries are printed.
# The build folder needs the targets parumona, bare_frame, map_watch and frame_check; valgrind,
# Xvfb, xdotool and xwd must be installed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build}")
runs=${2:-3}
after=${3:-2.5}
profiles=${4:+$(realpath -m "$4")}
game="$build/parumona"
frame="$build/tools/measure/bare_frame"
watch="$build/tools/measure/map_watch"
frame_check="$build/tests/support/frame_check"
for p in "$game" "$frame" "$watch" "$frame_check"; do
    [ -x "$p" ] || { echo "missing $p: build it first" >&2; exit 2; }
done
for tool in valgrind callgrind_annotate Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
[ -z "$profiles" ] || mkdir -p "$profiles"

source tools/measure/measure_steps.sh

start_xvfb main DISPLAY
export DISPLAY QT_QPA_PLATFORM=xcb
mkdir "$work/run"
printf '0\r\n' >"$work/run/score.dat"
cd "$work/run"

# Under callgrind a program runs some fifty times slower: allow minutes for the window to map.
map_tries=6000

# Number of colours on the program's window: 1 while nothing is drawn on it.
colours_of() {
    local wid
    wid=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1)
    [ -n "$wid" ] || { echo 0; return; }
    xwd -silent -id "$wid" >"$work/shot" && "$frame_check" colours "$work/shot"
}

echo "instructions from exec to $after s after the window maps: $runs runs of each, alternating" >&2
: >"$work/count.game"
: >"$work/count.frame"
for ((i = 1; i <= runs; i++)); do
    for who in frame game; do
        program=$frame
        [ "$who" = game ] && program=$game
        out="$work/$who.$i.callgrind"
        launch "$work/r" valgrind --tool=callgrind --callgrind-out-file="$out" "$program"
        value_of "$work/r" map_ms "$map_tries" >/dev/null
        sleep "$after"
        colours=$(colours_of "$child")
        kill "$child"
        wait "$watcher"
        if [ "$colours" -le 1 ]; then
            echo "run $i: the $who window showed no frame $after s after it mapped: allow more" >&2
            exit 1
        fi
        count=$(sed -n 's/^totals: //p' "$out")
        [ -n "$count" ] || { echo "run $i: callgrind wrote no count for $who" >&2; exit 1; }
        echo "$count" >>"$work/count.$who"
        echo "run $i: $who $count" >&2
        if [ -n "$profiles" ]; then
            cp "$out" "$profiles/"
            callgrind_annotate --inclusive=yes "$out" >"$profiles/$who.$i.inclusive.txt" 2>/dev/null
        fi
    done
done

spread() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.2f", 100 * (v[NR] - v[1]) / v[1] }'; }
awk -v g="$(median <"$work/count.game")" -v f="$(median <"$work/count.frame")" \
    -v gs="$(spread "$work/count.game")" -v fs="$(spread "$work/count.frame")" -v runs="$runs" \
    -v after="$after" 'BEGIN {
    printf "instructions, exec to %s s after the map (medians of %d runs)\n", after, runs
    printf "  game         %14d   (spread %s %%)\n", g, gs
    printf "  bare frame   %14d   (spread %s %%)\n", f, fs
    printf "  ratio        %14.3f\n", g / f
}'
echo "(game: $(tr '\n' ' ' <"$work/count.game"); bare frame: $(tr '\n' ' ' <"$work/count.frame"))"
if [ -n "$profiles" ]; then
    echo "top ten inclusive entries of the game's run $runs ($profiles/game.$runs.inclusive.txt):"
    awk '/file:function/ { getline; on = 1; next } on && NF { print; if (++n == 10) exit }' \
        "$profiles/game.$runs.inclusive.txt"
fi
