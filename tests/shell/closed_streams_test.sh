#!/usr/bin/env bash
# Starts the built program under Xvfb and openbox with standard error closed (2>&-), and with
# all three standard streams closed, while Qt prints a warning at start-up (an unknown style)
# and a line on every key (the shortcut map's debug output). Each time the window must appear
# and answer keys through a whole game, the window manager's close must end it with status 0,
# and score.dat must hold exactly what the record wrote: no warning may reach the display
# connection or the file. A first run with standard error kept shows that Qt does print.
# Usage: closed_streams_test.sh PROGRAM
# WM_REQUEST names the helper that sends the window manager's requests (tests/shell/wm_request),
# FRAME_CHECK the reader of screenshots (tests/support/frame_check).
set -euo pipefail
export LC_ALL=C.UTF-8

program=$(realpath "$1")
caption='ぱるもな'
work=$(mktemp -d)
xvfb_pid=''
wm_pid=''
game_pid=''
wm_request=${WM_REQUEST:-$(dirname "$program")/tests/shell/wm_request}
frame_check=${FRAME_CHECK:-$(dirname "$program")/tests/support/frame_check}

cleanup() {
    local pid
    for pid in "$game_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    for pid in "$game_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=test_steps.sh
source "$(dirname "$0")/test_steps.sh"
# shellcheck source=frame_pixels.sh
source "$(dirname "$0")/frame_pixels.sh"

[ -x "$wm_request" ] || fail "no window-manager request helper at $wm_request (set WM_REQUEST)"
[ -x "$frame_check" ] || fail "no screenshot reader at $frame_check (set FRAME_CHECK)"

start_xvfb 1024x768x24
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 30 wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"

# Qt's output at start-up and on every key.
export QT_STYLE_OVERRIDE=nosuchstyle QT_LOGGING_RULES=qt.gui.shortcutmap=true

windows_named() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null || true; }
one_window() { [ "$(windows_named | wc -l)" -eq 1 ]; }

shoot() { xwd -silent -id "$wid" >"$work/shot"; }

send_key() {
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key --clearmodifiers "$@"
}

# The game-over frame, with either heading.
game_over_frame() {
    read_frame && [[ $reading == gameover\ * || $reading == highscore\ * ]] ||
        { echo "no game-over frame: $reading"; return 1; }
}

# Drops columns with Down until the game is over; every key is one more line of Qt's output.
play_to_the_end() {
    local deadline=$((SECONDS + 180))
    until shoot && game_over_frame >"$work/why" 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        send_key --repeat 8 --delay 30 Down
    done
}

# Runs the game in a fresh folder through the redirections named by $1 and checks all of the
# above; $2 says which run it is.
run_game() {
    local how=$1 what=$2 run=$work/$1
    mkdir "$run"
    # -1 is beaten by any game, so the end of the game writes the file.
    printf -- '-1\r\nthe player'"'"'s note\r\n' >"$run/score.dat"
    case $how in
    kept) (cd "$run" && exec "$program") >"$work/kept.log" 2>&1 & ;;
    no-stderr) (cd "$run" && exec "$program" 2>&-) >"$work/no-stderr.log" & ;;
    none) (cd "$run" && exec "$program" 0<&- 1>&- 2>&-) & ;;
    esac
    game_pid=$!
    wait_for 30 one_window || fail "no window appeared ($what)"
    wid=$(windows_named)
    wait_for_frame title_frame "$work/$how-title.xwd" || fail "title frame ($what): $(cat "$work/why")"
    note "$what: title frame seen; starting a game"
    send_key Return
    wait_for_frame play_frame "$work/$how-play.xwd" || fail "play frame ($what): $(cat "$work/why")"
    play_to_the_end || fail "the game did not end ($what): $(cat "$work/why")"
    note "$what: game over"

    "$wm_request" close "$wid" || fail "wm_request close failed ($what)"
    wait_for 30 ended "$game_pid" || fail "the program did not end on the close request ($what)"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=''
    [ "$status" -eq 0 ] || fail "exit status $status after the close request ($what)"

    local score
    score=$(head -n1 "$run/score.dat" | tr -d '\r')
    [[ $score =~ ^[0-9]+$ ]] && cmp -s "$run/score.dat" <(printf '%s\r\nthe player'"'"'s note\r\n' "$score") ||
        fail "score.dat is not what the record wrote ($what): $(od -c "$run/score.dat" | head -n 8)"
    [ "$(ls -A "$run")" = score.dat ] || fail "beside score.dat ($what): $(ls -A "$run")"
}

run_game kept "standard error kept"
grep -q nosuchstyle "$work/kept.log" || fail "Qt said nothing of the style: $(head -c 500 "$work/kept.log")"
grep -qi shortcut "$work/kept.log" || fail "Qt said nothing on the keys: $(head -c 500 "$work/kept.log")"
run_game no-stderr "standard error closed"
[ ! -s "$work/no-stderr.log" ] || fail "output on standard output: $(head -c 500 "$work/no-stderr.log")"
run_game none "all three standard streams closed"
echo "closed standard streams test passed"
