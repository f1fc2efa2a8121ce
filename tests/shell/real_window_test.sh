#!/usr/bin/env bash
# Starts the built program in its own Xvfb and checks the real window: its caption and size; the
# title, play and title frames on screen; that holding Up rotates once through X11's repeats;
# sharp pixels at scale factor 2; fullscreen and back under a window manager (openbox); closing
# through the window manager's close request, on the title screen and in play, with exit status 0;
# and the error box of a start without "score.dat".
# Usage: real_window_test.sh PROGRAM ASSETS_FOLDER
# WM_REQUEST names the helper that sends the window manager's requests (tests/shell/wm_request),
# FRAME_CHECK the reader of screenshots (tests/support/frame_check).
set -euo pipefail
# xdotool and xprop turn the caption into the locale's encoding; it must be able to hold it.
export LC_ALL=C.UTF-8

program=$(realpath "$1")
assets=$(realpath "$2")
caption='ぱるもな'
work=$(mktemp -d)
xvfb_pid=''
game_pid=''
wm_pid=''
xev_pid=''
wm_request=${WM_REQUEST:-$(dirname "$program")/tests/shell/wm_request}
frame_check=${FRAME_CHECK:-$(dirname "$program")/tests/support/frame_check}

cleanup() {
    [ -n "$xev_pid" ] && kill "$xev_pid" 2>/dev/null || true
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$game_pid" ] && wait "$game_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=test_steps.sh
source "$(dirname "$0")/test_steps.sh"

# Xvfb picks a free display itself and names it on the descriptor it is given; the screen is
# big enough for the window scaled by 2 at (550, 302).
start_xvfb 1600x1200x24
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR

# Presses of Up that the window must get while the key is held: a good many repeats.
held_up_presses=30

windows_named() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null || true; }
one_window() { [ "$(windows_named | wc -l)" -eq 1 ]; }

# --- pixels -----------------------------------------------------------------------------------

# shellcheck source=frame_pixels.sh
source "$(dirname "$0")/frame_pixels.sh"
[ -x "$frame_check" ] || fail "no screenshot reader at $frame_check (set FRAME_CHECK)"

# Screenshot of the window's client area.
shoot() { xwd -silent -id "$wid" >"$work/shot"; }

# Keys go to the game window; without a window manager it needs the focus set.
send_key() {
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key --clearmodifiers "$1"
}

# --- closing as a desktop does it -------------------------------------------------------------
# Sends the request $1 of wm_request for the window ("delete": WM_DELETE_WINDOW, as a window
# manager's close button; "close": asks the window manager to close it) and checks that the game
# ends by itself with exit status 0; $2 says where.
[ -x "$wm_request" ] || fail "no window-manager request helper at $wm_request (set WM_REQUEST)"
close_game() {
    "$wm_request" "$1" "$wid" || fail "wm_request $1 failed"
    wait_for 30 ended "$game_pid" || fail "the program did not end on the close request ($2)"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=''
    [ "$status" -eq 0 ] || fail "exit status $status after the close request ($2)"
}

# --- a normal run -----------------------------------------------------------------------------

mkdir "$work/run"
printf '0\r\n' >"$work/run/score.dat"
(cd "$work/run" && exec "$program") >"$work/game.log" 2>&1 &
game_pid=$!

wait_for 30 one_window || fail "no window named $caption appeared"
wid=$(windows_named)
name=$(xprop -id "$wid" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
[ "$name" = "$caption" ] || fail "caption is '$name'"
geometry=$(xwininfo -id "$wid")
width=$(sed -n 's/^ *Width: //p' <<<"$geometry")
height=$(sed -n 's/^ *Height: //p' <<<"$geometry")
[ "$width" = 360 ] && [ "$height" = 360 ] || fail "client area is ${width}x${height}"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
grep -q 'minimum size: 360 by 360' <<<"$hints" && grep -q 'maximum size: 360 by 360' <<<"$hints" ||
    fail "the window can be resized: $hints"

# The icon the window manager gets is the vase, pixel for pixel (fully transparent pixels are
# compared by their transparency alone).
xprop -id "$wid" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr -d ' ' | tr ',' '\n' >"$work/icon.prop"
[ "$(head -n2 "$work/icon.prop" | tr '\n' ' ')" = "32 32 " ] &&
    [ "$(wc -l <"$work/icon.prop")" -eq $((2 + 32 * 32)) ] ||
    fail "the window's icon is not one 32 by 32 picture: $(head -c 200 "$work/icon.prop")"
icon=$("$frame_check" icon "$assets/icon.png" "$work/icon.prop") ||
    fail "the window's icon is not the vase of assets/icon.png: $icon"

note "window found, waiting for the title frame"
wait_for_frame title_frame "$work/title.xwd" || fail "title frame: $(cat "$work/why")"

note "title frame seen; pressing Enter"
send_key Return
wait_for_frame play_frame "$work/play.xwd" || fail "play frame: $(cat "$work/why")"

# Holding Up rotates the column once, however many repeats X11 sends; a new press rotates again.
# Each press is judged by the frame that follows it whether the column still falls or has landed
# meanwhile (see turned_once), so a slow machine cannot make it pass or fail.
note "play frame seen; holding Up"
# A game that turned the column at every press would show as many turns as the window got
# presses, and with one more than a multiple of three that looks like one turn: such a hold is made
# again, with a new game.
up_presses() { grep -c '^KeyPress event' "$work/xev.log" || true; }
for hold in 1 2 3 4 5; do
    for attempt in 1 2 3 4 5 6; do
        # Back to the title first, so that the play frame read is the new game's.
        send_key 0
        wait_for_frame title_frame "$work/title-again.xwd" || fail "title after 0: $(cat "$work/why")"
        send_key Return
        wait_for_frame play_frame "$work/play.xwd" || fail "play frame: $(cat "$work/why")"
        before=$(piece_colours) next=$(field next | tr ',' ' ')
        read -r a b c <<<"$before"
        [ "$a" = "$b" ] && [ "$b" = "$c" ] || break  # one colour thrice shows no rotation
    done
    [ "$a" != "$b" ] || [ "$b" != "$c" ] || fail "six new games each began with one colour thrice"
    [ "$(field well)" = empty ] || fail "a new game's well is not empty: $reading"
    # Held until the window has had many of X11's repeats: xev, listening on the window, sees each.
    xev -id "$wid" -event keyboard >"$work/xev.log" 2>&1 &
    xev_pid=$!
    xdotool keydown Up
    # One press longer each time, as the count the key comes up at tends to repeat.
    wanted=$((held_up_presses + hold - 1))
    wait_for 30 eval '[ "$(up_presses)" -ge "$wanted" ]' ||
        fail "X11 sent the window $(up_presses) presses of the held Up, not $wanted"
    xdotool keyup Up
    # Nothing turns the column once the key is up, so its colours settle; a slow machine gets time.
    wait_for 10 turned_once "$before" "$next" empty ||
        fail "held Up ($(up_presses) presses) turned $before into one that is not turned once: $(column_seen)"
    presses=$(up_presses)
    kill "$xev_pid"
    wait "$xev_pid" 2>/dev/null || true
    xev_pid=''
    [ $((presses % 3)) -eq 1 ] || break
    note "hold $hold: $presses presses, which a turn at each would also show as one turn; again"
done
[ $((presses % 3)) -ne 1 ] || note "NOT CHECKED: that a held Up does not turn at each repeat (every hold made 3n + 1 presses)"
shoot && play_frame >/dev/null || fail "no play frame after holding Up: $reading"
before=$(piece_colours) next=$(field next | tr ',' ' ') well=$(field well)
send_key Up
wait_for 10 turned_once "$before" "$next" "$well" ||
    fail "Up pressed again turned $before (well $well) into one that is not turned once: $(column_seen)"

note "rotations seen; pressing 0"
send_key 0
wait_for_frame title_frame "$work/title2.xwd" || fail "title after 0: $(cat "$work/why")"
cmp -s "$work/title.xwd" "$work/title2.xwd" || fail "the second title frame differs from the first"

note "title seen again; closing"
# A try that ran into a game over may have written a record; closing itself writes nothing.
cp "$work/run/score.dat" "$work/score.before"
close_game delete "on the title screen"
cmp -s "$work/run/score.dat" "$work/score.before" ||
    fail "score.dat changed: $(od -c "$work/run/score.dat")"

# --- a run without score.dat ------------------------------------------------------------------

# --- a screen that Qt scales by 2: every pixel of the frame becomes a sharp 2 by 2 block ------

note "starting at scale factor 2"
(cd "$work/run" && QT_SCALE_FACTOR=2 exec "$program") >"$work/scaled.log" 2>&1 &
game_pid=$!
wait_for 30 one_window || fail "no window at scale factor 2"
wid=$(windows_named)
geometry=$(xwininfo -id "$wid")
width=$(sed -n 's/^ *Width: //p' <<<"$geometry")
height=$(sed -n 's/^ *Height: //p' <<<"$geometry")
[ "$width" = 720 ] && [ "$height" = 720 ] || fail "scaled window is ${width}x${height}"
# Sharp: the screenshot is made of whole 2 by 2 blocks, and one pixel of each block is a title frame.
# The reference is drawn at the same factor: Qt turns the text's hinting off while it scales.
QT_SCALE_FACTOR=2 wait_for_frame title_frame "$work/scaled.xwd" "0 0 2 720x720" ||
    fail "the scaled title is not a title frame in sharp 2 by 2 blocks: $(cat "$work/why")"
close_game delete "at scale factor 2"

# --- fullscreen under a window manager, and closing in play through it ------------------------
# openbox keeps a fixed-size window at its size in fullscreen unless the window lifts its limits.
# On this 1600 by 1200 screen the frame shows at scale 3, 1080 pixels square at (260, 60).

note "starting under openbox"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 30 wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"
(cd "$work/run" && exec "$program") >"$work/managed.log" 2>&1 &
game_pid=$!
wait_for 30 one_window || fail "no window under openbox"
wid=$(windows_named)
wait_for_frame title_frame "$work/managed-title.xwd" || fail "title under openbox: $(cat "$work/why")"
send_key Return
wait_for_frame play_frame "$work/managed-play.xwd" || fail "play under openbox: $(cat "$work/why")"

# The outer corner of the window (its decoration included) and the client area's size.
placement() {
    local info extents
    info=$(xwininfo -id "$wid")
    extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
    awk -v x="$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")" \
        -v y="$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")" \
        -v w="$(sed -n 's/^ *Width: //p' <<<"$info")" -v h="$(sed -n 's/^ *Height: //p' <<<"$info")" \
        -v e="${extents:-0,0,0,0}" 'BEGIN { split(e, f, ","); print x - f[1], y - f[3], w, h }'
}
fixed_hints() {
    local hints
    hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
    grep -q 'minimum size: 360 by 360' <<<"$hints" && grep -q 'maximum size: 360 by 360' <<<"$hints"
}
no_maximise() { ! xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE; }
before=$(placement)
[ "$before" = "275 151 360 360" ] || fail "under openbox the window is at $before"
no_maximise || fail "openbox offers to maximise the window"

# Fullscreen: the client area covers the screen, the frame is made of sharp 3 by 3 blocks at
# (260, 60), and everything round it is black.
note "play frame seen; asking for fullscreen"
"$wm_request" fullscreen "$wid" on
covers_screen() { [ "$(placement)" = "0 0 1600 1200" ]; }
wait_for 20 covers_screen || fail "fullscreen window is at $(placement), not over the whole screen"
xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "no fullscreen state"
wait_for_frame play_frame "$work/full.xwd" 3 "260 60 3 1600x1200" ||
    fail "fullscreen does not show the play frame in sharp 3 by 3 blocks centred on black: $(cat "$work/why")"

note "fullscreen seen; leaving it"
"$wm_request" fullscreen "$wid" off
back_in_place() { [ "$(placement)" = "$before" ] && fixed_hints; }
wait_for 20 back_in_place || fail "after fullscreen the window is at $(placement), not $before"
no_maximise || fail "after fullscreen openbox offers to maximise the window"
wait_for_frame play_frame "$work/managed-play2.xwd" || fail "play after fullscreen: $(cat "$work/why")"

note "back in place; closing in play through openbox"
cp "$work/run/score.dat" "$work/score.before"
close_game close "in play, through the window manager"
cmp -s "$work/run/score.dat" "$work/score.before" || fail "closing in play changed score.dat"
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true
wm_pid=''

# --- the 0 key by its place: under a French layout that key types "à" unshifted ---------------

note "starting under a French layout"
setxkbmap fr
# The key must really type "à" here, or pressing it would prove nothing.
[ "$(setxkbmap -query | sed -n 's/^layout: *//p')" = fr ] || fail "setxkbmap fr did not take"
(cd "$work/run" && exec "$program") >"$work/french.log" 2>&1 &
game_pid=$!
wait_for 30 one_window || fail "no window under the French layout"
wid=$(windows_named)
wait_for_frame title_frame "$work/french-title.xwd" || fail "French title: $(cat "$work/why")"
send_key Return
wait_for_frame play_frame "$work/french-play.xwd" || fail "French play: $(cat "$work/why")"
note "French play frame seen; pressing the key in the 0 place"
send_key 19  # a number is an X keycode to xdotool: the physical key, not the character 0
wait_for_frame title_frame "$work/french-title2.xwd" ||
    fail "the key in the 0 place (à) did not return to the title: $(cat "$work/why")"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=''
setxkbmap us

note "starting without score.dat"
mkdir "$work/empty"
(cd "$work/empty" && exec "$program") >"$work/box.log" 2>&1 &
game_pid=$!

wait_for 30 one_window || fail "no message box appeared"
wid=$(windows_named)
geometry=$(xwininfo -id "$wid")
width=$(sed -n 's/^ *Width: //p' <<<"$geometry")
height=$(sed -n 's/^ *Height: //p' <<<"$geometry")
[ "$width x $height" != "360 x 360" ] || fail "the game window appeared instead of a message box"
xprop -id "$wid" _NET_WM_WINDOW_TYPE | grep -q DIALOG || fail "the window is no dialog box"
# Once the box is drawn the program waits in it: a window shown with it would be there by then.
# (Through a window not yet drawn the root's weave shows, two colours; the box's text has many.)
box_drawn() { xwd -silent -id "$wid" >"$work/box.xwd" && [ "$("$frame_check" colours "$work/box.xwd")" -gt 2 ]; }
wait_for 30 box_drawn || fail "the box was never drawn"
[ "$(windows_named | wc -l)" -eq 1 ] || fail "a second window appeared beside the box"

note "message box seen; pressing Return"
send_key Return
wait_for 30 ended "$game_pid" || fail "the program did not end after OK"
status=0
wait "$game_pid" || status=$?
game_pid=''
[ "$status" -eq 0 ] || fail "exit code $status after the error box"
[ ! -e "$work/empty/score.dat" ] || fail "the program created score.dat"

echo "real window test passed"
