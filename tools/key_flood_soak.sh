#!/usr/bin/env bash
# Floods the real game window with random keys through XTest for a given time, in an Xvfb of its
# own without a window manager: arrows, Enter, 0, the keypad, letters, modifiers held around
# other keys, keys held down long enough for X's auto-repeat, and bursts of many keys at once.
# Every few seconds it reports the program's resident memory, its open descriptors, whether the
# window still answers (its picture changes, by itself or after an Enter), and how many windows
# the program shows (a second one is a message box).
# It fails when the program ends, a message box appears, the window stops answering, or memory
# or descriptors grow after the warm-up. The warm-up lasts until its time is up and the flood has
# sent its keys, and the run goes on past DURATION until a report after the warm-up, so that a
# slow machine makes the run longer, not its verdict different.
# Usage: tools/key_flood_soak.sh PROGRAM DURATION [--interval S] [--warm-up S] [--seed N]
#                                [--max-growth KIB]
#   DURATION: seconds, or a number with s or m ("20s", "10m").
set -euo pipefail
export LC_ALL=C.UTF-8

usage() {
    sed -n 's/^# \{0,1\}//; /^Usage:/,/^$/p' "$0" >&2
    exit 2
}
[ $# -ge 2 ] || usage
program=$(realpath "$1")
duration=$2
shift 2
interval=5
warm_up=''
seed=$RANDOM$RANDOM
max_growth=512  # KiB of resident memory; a few pages come and go, a leak keeps growing
while [ $# -gt 0 ]; do
    case $1 in
    --interval) interval=$2 ;;
    --warm-up) warm_up=$2 ;;
    --seed) seed=$2 ;;
    --max-growth) max_growth=$2 ;;
    *) usage ;;
    esac
    shift 2
done
case $duration in
*m) seconds=$((${duration%m} * 60)) ;;
*s) seconds=${duration%s} ;;
*) seconds=$duration ;;
esac
# The first quarter of the run, at most a minute, and this many keys let caches and the heap settle.
[ -n "$warm_up" ] || warm_up=$((seconds / 4 < 60 ? seconds / 4 : 60))
warm_up_keys=100
# A window that shows no change this long after an Enter has stopped answering: far more than
# a tick's fall of the column (1.5 s at most) on any machine.
answer_seconds=30
[ "$seconds" -gt "$warm_up" ] || { echo "the run must last longer than its warm-up" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=''
game_pid=''
flood_pid=''
cleanup() {
    [ -n "$flood_pid" ] && kill "$flood_pid" 2>/dev/null || true
    [ -n "$flood_pid" ] && wait "$flood_pid" 2>/dev/null || true
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$game_pid" ] && wait "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR

mkdir "$work/run"
# Any finished game beats -1, so the flood records a best score at least once.
printf -- '-1\r\n' >"$work/run/score.dat"
(cd "$work/run" && exec "$program") >"$work/game.log" 2>&1 &
game_pid=$!

running() {
    local pid comm state
    read -r pid comm state _ 2>/dev/null <"/proc/$game_pid/stat" || return 1
    [ "$state" != Z ]
}
windows() { xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null || true; }

wid=''
for _ in $(seq 300); do
    wid=$(windows | head -n1)
    [ -n "$wid" ] && break
    running || fail "the program ended at start-up: $(cat "$work/game.log")"
    sleep 0.1
done
[ -n "$wid" ] || fail "no window appeared"
size=$(xwininfo -id "$wid" | sed -n 's/^ *Width: //p; s/^ *Height: //p' | tr '\n' x)
[ "$size" = 360x360x ] || fail "a message box at start-up instead of the game's window"

# --- the flood, in the background ------------------------------------------------------------

# The 0 keys, which abandon a game, come on their own and rarely, so that games run to their end.
zero_keys=(0 KP_0 KP_Insert)
plain_keys=(Left Right Up Down Left Right Up Down Down Down Return Return KP_Enter
    KP_1 KP_2 KP_3 KP_4 KP_5 KP_6 KP_7 KP_8 KP_9 KP_Left KP_Right KP_Up KP_Down KP_Home KP_End
    KP_Add KP_Subtract KP_Multiply KP_Divide KP_Decimal Num_Lock Caps_Lock space Escape Tab
    a b c d e f g h i j k l m n o p q r s t u v w x y z 1 5 9 minus comma period)
modifiers=(Shift_L Shift_R Control_L Control_R Alt_L Super_L ISO_Level3_Shift)
# Sets REPLY to a random element of the array named $1 (no subshell: the flood runs fast).
pick() {
    local -n list=$1
    REPLY=${list[RANDOM % ${#list[@]}]}
}

flood() {
    set +e  # a key that xdotool cannot send is no reason to stop
    RANDOM=$seed
    local sent=0 action key modifier n burst tenths
    while :; do
        # The watch pauses the flood between two actions (no key is down then) while it checks
        # that the window answers.
        while [ -e "$work/pause" ]; do
            touch "$work/paused"
            sleep 0.05
        done
        rm -f "$work/paused"
        # Without a window manager the focus stays where it is set; set it again now and then
        # in case something took it.
        ((sent % 50 == 0)) && xdotool windowfocus "$wid"
        action=$((RANDOM % 100))
        if ((RANDOM % 200 == 0)); then
            pick zero_keys
            xdotool key "$REPLY"
            sent=$((sent + 1))
        elif ((action < 30)); then  # a few keys typed
            n=$((1 + RANDOM % 4))
            burst=()
            for ((; n > 0; n--)); do pick plain_keys && burst+=("$REPLY"); done
            xdotool key --delay 20 "${burst[@]}"
            sent=$((sent + ${#burst[@]}))
        elif ((action < 75)); then  # a burst
            n=$((10 + RANDOM % 60))
            burst=()
            for ((; n > 0; n--)); do pick plain_keys && burst+=("$REPLY"); done
            xdotool key --delay $((RANDOM % 4)) "${burst[@]}"
            sent=$((sent + ${#burst[@]}))
        elif ((action < 88)); then  # a hold past X's auto-repeat delay (660 ms in Xvfb)
            pick plain_keys
            key=$REPLY
            tenths=$((8 + RANDOM % 16))
            xdotool keydown "$key" sleep "$((tenths / 10)).$((tenths % 10))" keyup "$key"
            sent=$((sent + 1))
        else  # a modifier held around other keys, sometimes around a hold
            pick modifiers
            modifier=$REPLY
            n=$((1 + RANDOM % 6))
            burst=()
            for ((; n > 0; n--)); do pick plain_keys && burst+=("$REPLY"); done
            if ((RANDOM % 3 == 0)); then
                pick plain_keys
                xdotool keydown "$modifier" key --delay 5 "${burst[@]}" \
                    keydown "$REPLY" sleep 1 keyup "$REPLY" keyup "$modifier"
            else
                xdotool keydown "$modifier" key --delay 5 "${burst[@]}" keyup "$modifier"
            fi
            sent=$((sent + ${#burst[@]} + 1))
        fi
        echo "$sent" >"$work/sent.new" && mv "$work/sent.new" "$work/sent"
    done
}
flood 2>/dev/null &
flood_pid=$!

# --- the watch -------------------------------------------------------------------------------

rss_kib() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$game_pid/status"; }
descriptors() { ls "/proc/$game_pid/fd" | wc -l; }
picture() { xwd -silent -id "$wid" 2>/dev/null | md5sum | cut -d' ' -f1; }

# The window answers when an Enter changes its picture, the flood being paused (it pauses once
# its current action is done): Enter leaves the title and the game-over screens, and in play the
# column falls (at least every 1.5 s) or the cascade moves on.
answers() {
    local before result=1 asked=$SECONDS
    touch "$work/pause"
    until [ -e "$work/paused" ]; do
        kill -0 "$flood_pid" 2>/dev/null || fail "the key flood ended"
        sleep 0.05
    done
    xdotool windowfocus "$wid" 2>/dev/null || true
    before=$(picture)
    asked=$SECONDS
    xdotool key Return
    while ((SECONDS - asked < answer_seconds)); do
        sleep 0.25
        [ "$(picture)" != "$before" ] && { result=0; break; }
    done
    rm -f "$work/pause"
    return $result
}

echo "key flood for ${seconds}s (warm-up ${warm_up}s, seed $seed), a report every ${interval}s"
start=$SECONDS
base_rss=''
base_fds=''
peak_rss=0
peak_fds=0
reports_after_warm_up=0
failures=()
next=0
while :; do
    next=$((next + interval))
    ((next > SECONDS - start)) && sleep $((next - (SECONDS - start)))
    elapsed=$((SECONDS - start))
    running || fail "the program ended after ${elapsed}s: $(tail -n5 "$work/game.log")"
    rss=$(rss_kib)
    fds=$(descriptors)
    shown=$(windows | wc -l)
    if answers; then answered=yes; else answered=no; fi
    sent=$(cat "$work/sent" 2>/dev/null || echo 0)
    echo "[${elapsed}s] rss ${rss} KiB, descriptors ${fds}, answers ${answered}," \
        "windows ${shown}, keys sent ${sent}"
    [ "$shown" -le 1 ] || failures+=("a message box (${shown} windows) at ${elapsed}s")
    # A window that stopped answering does not start again: no need to wait for it once more.
    [ "$answered" = yes ] || { failures+=("no answer at ${elapsed}s"); break; }
    if [ -n "$base_rss" ] || { [ "$elapsed" -ge "$warm_up" ] && [ "$sent" -ge "$warm_up_keys" ]; }; then
        if [ -z "$base_rss" ]; then
            base_rss=$rss
            base_fds=$fds
        fi
        ((rss > peak_rss)) && peak_rss=$rss
        ((fds > peak_fds)) && peak_fds=$fds
        reports_after_warm_up=$((reports_after_warm_up + 1))
    fi
    [ "$elapsed" -lt "$seconds" ] || [ "$reports_after_warm_up" -lt 2 ] || break
done
kill "$flood_pid" 2>/dev/null || true
wait "$flood_pid" 2>/dev/null || true
flood_pid=''
for modifier in "${modifiers[@]}"; do xdotool keyup "$modifier" 2>/dev/null || true; done

if [ -z "$base_rss" ]; then  # it stopped answering during the warm-up
    printf 'FAIL: %s\n' "${failures[@]}" >&2
    exit 1
fi
growth=$((peak_rss - base_rss))
echo "after the warm-up: rss ${base_rss} KiB at first, peak ${peak_rss} KiB (growth ${growth} KiB);" \
    "descriptors ${base_fds} at first, peak ${peak_fds}; keys sent $(cat "$work/sent")"
echo "score.dat: $(head -c 40 "$work/run/score.dat" | tr '\r\n' '  '); folder: $(ls -A "$work/run" | tr '\n' ' ')"
((growth <= max_growth)) || failures+=("memory grew by ${growth} KiB after the warm-up")
((peak_fds <= base_fds)) || failures+=("descriptors grew from ${base_fds} to ${peak_fds}")
[ "$(ls -A "$work/run")" = score.dat ] || failures+=("files beside score.dat: $(ls -A "$work/run")")
if [ ${#failures[@]} -gt 0 ]; then
    printf 'FAIL: %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "key flood passed"
