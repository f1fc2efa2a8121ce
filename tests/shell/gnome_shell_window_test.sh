#!/usr/bin/env bash
# Starts the game under a headless GNOME Shell, as a GNOME desktop starts it from its menu entry
# (through the launcher, no platform forced), and checks: a native Wayland window with the game's
# app id, tied to its entry; the title frame on screen; that neither the title bar's maximise
# button, nor a double click on the title bar, nor Super+Up changes its place, size or look;
# that Enter, the arrows and 0 act; that closing it ends it with status 0 within 3 s, 10 times.
# Then the game forced onto X11 (Xwayland): not resizable or maximisable, WM_CLASS equal to the
# entry's StartupWMClass, and the entry named in _KDE_NET_WM_DESKTOP_FILE.
# GNOME Shell, the game and the tools run as an unprivileged user with its own runtime folder and
# session bus; as root the test runs in a mount namespace of its own, where a /run/systemd left by
# a system without logind (GNOME Shell would die asking for it) is hidden and Xwayland gets its
# own /tmp/.X11-unix. The screenshots stay in the output folder OUTPUT.
# Usage: gnome_shell_window_test.sh PROGRAM LAUNCHER DESKTOP_ENTRY ASSETS DRIVER FIND_SPRITE OUTPUT
set -euo pipefail
export LC_ALL=C.UTF-8

# shellcheck source=test_steps.sh
source "$(dirname "$0")/test_steps.sh"
skip() {
    echo "SKIPPED: $*"
    exit 77
}

program=$(realpath "$1")
launcher=$(realpath "$2")
entry=$(realpath "$3")
assets=$(realpath "$4")
driver=$(realpath "$5")
find_sprite=$(realpath "$6")
output=$7
caption='ぱるもな'
app_id='net.parumona.Parumona'
exit_deadline_ms=3000
closings=10

for tool in gnome-shell dbus-daemon setpriv xprop xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done

compositor="GNOME Shell"
# shellcheck source=desktop_session.sh
source "$(dirname "$0")/desktop_session.sh"

spawn "$home" "$work/gnome-shell.log" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
    gnome-shell --headless --wayland --virtual-monitor 1280x1024
shell_pid=$spawned_pid
pids+=("$shell_pid")
shell_ready() {
    running "$shell_pid" || skip "GNOME Shell ended at start: $(tail -n 5 "$work/gnome-shell.log")"
    [ -S "$rt/wayland-0" ] && grep -q 'Using public X11 display' "$work/gnome-shell.log"
}
wait_for 60 shell_ready || skip "GNOME Shell did not start: $(tail -n 5 "$work/gnome-shell.log")"
x_display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/gnome-shell.log" | head -n1)
desktop_env=(WAYLAND_DISPLAY=wayland-0 DISPLAY="$x_display" XDG_SESSION_TYPE=wayland
             XDG_CURRENT_DESKTOP=GNOME XDG_DATA_DIRS="$home/.local/share:/usr/local/share:/usr/share")
note "GNOME Shell runs as user $("${as_user_prefix[@]}" id -un), Wayland display wayland-0, X11 $x_display"

start_driver
# GNOME Shell answers these only to callers that own one of these names.
drive own org.gnome.Screenshot || fail "$(cat "$work/why")"
drive own org.freedesktop.impl.portal.desktop.gtk || fail "$(cat "$work/why")"
shell_answers() { drive windows; }
# On a loaded machine the shell may take a while to answer its first calls.
wait_for 90 shell_answers || fail "GNOME Shell does not answer: $(cat "$work/why")"

readonly Return=0xff0d Left=0xff51 Up=0xff52 Right=0xff53 Escape=0xff1b Super=0xffeb Zero=0x30
# A screenshot of the whole screen into $1 (PNG); GNOME Shell writes it as the user.
full_shot() {
    rm -f "$home/shot.png"
    drive screenshot "$home/shot.png" && cp "$home/shot.png" "$1"
}

# --- the game, started as the menu entry starts it --------------------------------------------
spawn "$home" "$work/game.log" "$home/bin/parumona-launcher"
game_pid=$spawned_pid
# The game's window as "ID CLIENT_TYPE WIDTH HEIGHT FOCUSED APP_ID WM_CLASS TITLE".
game_window() {
    drive windows || return 1
    local line
    for line in "${reply[@]}"; do
        read -r _ w_id w_type w_width w_height w_focused w_app w_class w_title <<<"$line"
        [ "$w_title" = "$caption" ] && return 0
    done
    return 1
}
# Shown, not only made: GNOME Shell keeps the focus from a window when a key (the Escape below)
# comes between its making and its showing, and puts it out of the way in the top-left corner.
game_shown() { game_window && [ "$w_width" -ge 360 ] && [ "$w_height" -ge 360 ]; }
wait_for 30 game_shown || fail "no window of the game appeared: ${reply[*]}"

# shellcheck source=frame_pixels.sh
source "$(dirname "$0")/frame_pixels.sh"
frame_check=${FRAME_CHECK:-$(dirname "$program")/tests/support/frame_check}
[ -x "$frame_check" ] || fail "no screenshot reader at $frame_check (set FRAME_CHECK)"

# The client area's top-left corner on the screen (frame_x, frame_y), found by the title frame's
# vase at (162, 162); the screenshot stays as $work/screen.png.
find_frame() {
    local found
    full_shot "$work/screen.png" || return 1
    found=$("$find_sprite" "$work/screen.png" "$assets/imagelist1.png" 4 36 36) || return 1
    [ "$(wc -l <<<"$found")" -eq 1 ] && [ -n "$found" ] ||
        { echo "the vase is at ${found:-no place}" >"$work/why"; return 1; }
    read -r frame_x frame_y <<<"$found"
    frame_x=$((frame_x - 162)) frame_y=$((frame_y - 162))
}
# The screenshot's client area, for frame_check, as $work/shot.
shoot() {
    full_shot "$work/screen.png" &&
        "$frame_check" crop "$work/screen.png" "$frame_x" "$frame_y" 360 360 "$work/shot"
}

# GNOME Shell starts in its overview, where windows are shown small; Escape leaves it.
leave_overview() { drive key "$Escape" && sleep 0.5 && find_frame; }
wait_for 30 leave_overview ||
    { cp "$work/screen.png" "$output/no-frame.png" 2>/dev/null || true; fail "no title frame on the screen: $(cat "$work/why")"; }
note "the client area is at ($frame_x, $frame_y)"
"$frame_check" crop "$work/screen.png" $((frame_x - 20)) $((frame_y - 50)) 400 420 \
    "$output/title-bar.png"
cp "$work/screen.png" "$output/title.png"
[ "$w_type" = 0 ] && [ "$w_class" = "$app_id" ] ||
    fail "the window is no native Wayland window of app id $app_id: client type $w_type, app id $w_class"
[ "$w_app" = "$app_id.desktop" ] || fail "GNOME Shell ties the window to '$w_app', not to its entry"
ok "a native Wayland window with app id $w_class, tied to $w_app"
wait_for_frame title_frame "$work/title.rgb" || fail "title frame: $(cat "$work/why")"
ok "the title frame, its client area at ($frame_x, $frame_y)"

# --- no maximise, whoever asks ----------------------------------------------------------------
# Qt's title bar (30 pixels above the client area, 3-pixel borders) has its maximise button 36
# pixels left of the client area's right edge, 14 above its top.
# Moves the pointer to the screen point ($1, $2), from the bottom-right corner, away from the hot
# corner. GNOME Shell finds the window under the pointer only when it next paints, so a click
# right after the move would go where the pointer was: a screenshot makes it paint.
pointer_to() {
    drive move 4000 4000 && drive move $(($1 - 1279)) $(($2 - 1023)) &&
        rm -f "$home/shot.png" && drive screenshot "$home/shot.png" cursor
}
# The focused window alone, with its title bar, into $1: nothing of the shell's own (a banner
# that comes and goes at start-up) is in it.
window_picture() {
    rm -f "$home/window.png"
    drive window-shot "$home/window.png" && cp "$home/window.png" "$1"
}
# The game answers keys, so it has handled everything sent before them: Enter, then 0.
# Fails when the frames are not where they were.
through_the_game() {
    drive key "$Return" && wait_for_frame play_frame "$work/play.rgb" &&
        drive key "$Zero" && wait_for_frame title_frame "$work/title.rgb"
}
# Asks for maximise with the command after $1 (its name) and expects no change of place, size or
# look; the last picture stays as $output/$2.png.
expect_no_maximise() {
    local what=$1 picture=$2 x=$frame_x y=$frame_y
    shift 2
    find_frame || fail "$(cat "$work/why")"
    window_picture "$output/$picture-before.png" || fail "$what: $(cat "$work/why")"
    "$@" || fail "$what: $(cat "$work/why")"
    if ! through_the_game; then
        cp "$work/screen.png" "$output/$picture.png"
        fail "after $what the game's frames are no longer at ($x, $y): $(cat "$work/why")"
    fi
    find_frame || fail "after $what: $(cat "$work/why")"
    [ "$frame_x $frame_y" = "$x $y" ] ||
        fail "$what moved the window from ($x, $y) to ($frame_x, $frame_y)"
    window_picture "$output/$picture.png" || fail "after $what: $(cat "$work/why")"
    local differ
    differ=$("$frame_check" differ "$output/$picture-before.png" "$output/$picture.png" 2>&1) || true
    [ "$differ" = 0 ] || fail "$what changed $differ pixels of the window and its title bar"
    game_window && [ "$w_width $w_height" = "$size" ] ||
        fail "$what changed the window's size from $size to $w_width $w_height"
    ok "$what: the window stays at ($x, $y), $size, its title bar as it was"
}
game_window
size="$w_width $w_height"
note "GNOME Shell's window: $size"
maximise_button() { pointer_to $((frame_x + 324)) $((frame_y - 14)) && drive click 1; }
expect_no_maximise "the title bar's maximise button" maximise-button maximise_button
title_bar_twice() { pointer_to $((frame_x + 100)) $((frame_y - 14)) && drive click 2; }
expect_no_maximise "a double click on the title bar" double-click title_bar_twice
super_up() { drive key "$Super" "$Up"; }
expect_no_maximise "Super+Up" super-up super_up

# --- the keys -----------------------------------------------------------------------------------
drive key "$Return" || fail "$(cat "$work/why")"
wait_for_frame play_frame "$work/play.rgb" 3 || fail "play frame after Enter: $(cat "$work/why")"
ok "Enter starts a game: the play frame, the new column in column 3"
drive key "$Left" || fail "$(cat "$work/why")"
wait_for_frame play_frame "$work/play.rgb" 2 || fail "after Left: $(cat "$work/why")"
ok "Left moves the column to column 2"
drive key "$Right" || fail "$(cat "$work/why")"
wait_for_frame play_frame "$work/play.rgb" 3 || fail "after Right: $(cat "$work/why")"
cp "$work/screen.png" "$output/play.png"
ok "Right moves it back to column 3"
drive key "$Zero" || fail "$(cat "$work/why")"
wait_for_frame title_frame "$work/title.rgb" || fail "title after 0: $(cat "$work/why")"
ok "0 returns to the title"

# --- closing, again and again -------------------------------------------------------------------
readonly Alt=0xffe9 F4=0xffc1
await_end() {  # until $1 (ms); sets status
    while running "$game_pid"; do
        [ "$(now_ms)" -lt "$1" ] || return 1
        sleep 0.02
    done
    status=0
    wait "$game_pid" || status=$?
    game_pid=''
}
# Closes the focused game with Alt+F4, as the player does; it must end with status 0 within 3 s.
close_game() {
    local since
    wait_for 30 game_focused || fail "run $1: the game's window never had the focus"
    since=$(now_ms)
    drive key "$Alt" "$F4" || fail "$(cat "$work/why")"
    await_end $((since + exit_deadline_ms)) || fail "run $1: still running 3 s after Alt+F4"
    [ "$status" -eq 0 ] || fail "run $1: exit status $status"
    closed_in=$(( $(now_ms) - since ))
}
game_focused() { game_window && [ "$w_focused" = true ]; }
slowest=0
close_game 1
for ((run = 2; run <= closings; run++)); do
    [ "$closed_in" -le "$slowest" ] || slowest=$closed_in
    spawn "$home" "$work/game.log" "$home/bin/parumona-launcher"
    game_pid=$spawned_pid
    close_game "$run"
done
[ "$closed_in" -le "$slowest" ] || slowest=$closed_in
ok "closed with Alt+F4 $closings times: each ended with status 0 within 3 s (slowest $slowest ms)"
# Qt 6.4's Wayland client may say this once while the window is destroyed at a close (about one
# closing in forty here): its event thread still holds a lock at teardown. The process ends with
# status 0 all the same, and the game writes nothing then; any other line fails the test.
known='QMutex: destroying locked mutex'
grep -vxF "$known" "$work/game.log" >"$work/game-unknown.log" || true
[ ! -s "$work/game-unknown.log" ] || fail "the game printed: $(head -c 2000 "$work/game-unknown.log")"
if grep -qxF "$known" "$work/game.log"; then
    note "Qt 6.4's teardown line came $(grep -cxF "$known" "$work/game.log") times: $known"
fi
ok "Qt printed nothing else"

# --- the same game on X11, through Xwayland -----------------------------------------------------
xauthority=$(compgen -G "$rt/.mutter-Xwaylandauth.*" | head -n1) || xauthority=''
desktop_env+=(QT_QPA_PLATFORM=xcb ${xauthority:+XAUTHORITY="$xauthority"})
spawn "$home" "$work/x11-game.log" "$home/bin/parumona-launcher"
game_pid=$spawned_pid
x11_window() {
    wid=$(as_user xdotool search --all --pid "$game_pid" --onlyvisible --name "^$caption\$" 2>/dev/null) &&
        [ "$(wc -l <<<"$wid")" -eq 1 ]
}
wait_for 30 x11_window || fail "no X11 window of the game appeared"
game_window && [ "$w_type" = 1 ] || fail "GNOME Shell does not see an X11 window of the game"
hints=$(as_user xprop -id "$wid" WM_NORMAL_HINTS)
grep -q 'minimum size: 360 by 360' <<<"$hints" && grep -q 'maximum size: 360 by 360' <<<"$hints" ||
    fail "the X11 window can be resized: $hints"
actions=$(as_user xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
! grep -qE 'MAXIMIZE|RESIZE' <<<"$actions" || fail "GNOME Shell offers to resize or maximise it: $actions"
ok "X11: fixed at 360 by 360, and GNOME Shell offers no maximise or resize ($actions)"
class=$(as_user xprop -id "$wid" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
[ "$class" = "$startup_wm_class" ] || fail "WM_CLASS is '$class', the entry's StartupWMClass '$startup_wm_class'"
desktop_file=$(as_user xprop -id "$wid" _KDE_NET_WM_DESKTOP_FILE)
[ "$desktop_file" = "_KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = \"$app_id\"" ] ||
    fail "the desktop-file property is: $desktop_file"
ok "X11: WM_CLASS $class as the entry's StartupWMClass; _KDE_NET_WM_DESKTOP_FILE $app_id"
wait_for 30 game_focused || fail "the X11 window never had the focus"
close_game X11
ok "X11: closed with Alt+F4, status 0 in $closed_in ms"
note "GNOME Shell test passed"
