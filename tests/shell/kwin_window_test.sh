#!/usr/bin/env bash
# Starts the game under a KWin nested in an Xvfb, as a Plasma desktop starts it from its menu entry
# (through the launcher, no platform forced), and checks: a native Wayland window with the game's
# app id, tied to its entry; not resizable or maximisable, and KWin's own Maximize shortcut leaves
# it where it is, at its size; the title frame on KWin's screen; that
# closing it ends it with status 0 within 3 s, 10 times. Then the game forced onto X11
# (Xwayland): WM_CLASS equal to the entry's StartupWMClass, the entry named in
# _KDE_NET_WM_DESKTOP_FILE, KWin tying it to the entry, and the title frame in the window.
# KWin's window facts come from a KWin script, its screen from the Xvfb's root, and maximising and
# closing from KWin's global shortcuts; everything runs as an unprivileged user with its own
# runtime folder and buses (see desktop_session.sh). The screenshots stay in OUTPUT.
# Usage: kwin_window_test.sh PROGRAM LAUNCHER DESKTOP_ENTRY ASSETS DRIVER FIND_SPRITE OUTPUT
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

for tool in kwin_wayland Xvfb dbus-daemon dbus-send setpriv xprop xwd xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done

compositor=KWin
# shellcheck source=desktop_session.sh
source "$(dirname "$0")/desktop_session.sh"

# kwin_wayland carries a file capability that a container may refuse to grant, which makes it
# fail to start at all; a copy carries none, and KWin runs without it.
cp "$(command -v kwin_wayland)" "$home/bin/kwin_wayland"
[ -z "${as_user_prefix[*]}" ] || chown "$uid" "$home/bin/kwin_wayland"
# KWin runs nested in an Xvfb of its own (no window manager there), in one window at the Xvfb's
# (0, 0): the Xvfb's root window is then KWin's screen, pixel for pixel, whatever KWin composites
# with. Its virtual screen would need a DRM device for OpenGL, and so for KWin 6's screenshots.
screen_width=1280 screen_height=1024
spawn "$home" "$work/xvfb.log" Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" \
    -nolisten tcp -noreset 3>"$work/xvfb-display"
pids+=("$spawned_pid")
wait_for 10 test -s "$work/xvfb-display" || skip "Xvfb did not start: $(cat "$work/xvfb.log")"
host_display=:$(head -n1 "$work/xvfb-display")
spawn "$home" "$work/kwin.log" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE DISPLAY="$host_display" \
    "$home/bin/kwin_wayland" --x11-display "$host_display" --width "$screen_width" \
    --height "$screen_height" --xwayland --no-lockscreen
kwin_pid=$spawned_pid
pids+=("$kwin_pid")
# Xwayland's socket, beside the Xvfb's own.
xwayland_socket() { compgen -G "/tmp/.X11-unix/X*" | grep -v "/X${host_display#:}\$" | head -n1; }
kwin_ready() {
    running "$kwin_pid" || skip "KWin ended at start: $(tail -n 5 "$work/kwin.log")"
    [ -S "$rt/wayland-0" ] && [ -n "$(xwayland_socket)" ]
}
wait_for 90 kwin_ready || skip "KWin did not start: $(tail -n 5 "$work/kwin.log")"
x_display=:$(basename "$(xwayland_socket)" | tr -d X)
desktop_env=(WAYLAND_DISPLAY=wayland-0 DISPLAY="$x_display" XDG_SESSION_TYPE=wayland
             XDG_CURRENT_DESKTOP=KDE XDG_DATA_DIRS="$home/.local/share:/usr/local/share:/usr/share")
note "KWin runs as user $("${as_user_prefix[@]}" id -un), Wayland display wayland-0, X11 $x_display"
start_driver

# The facts of the game's window, from a KWin script (KWin 5 and 6 name the window list
# differently; KWin 6 no longer tells a script a window's X11 id, so X11 windows are found with
# xdotool): "window X Y WIDTH HEIGHT PID MAXIMISABLE RESIZABLE ACTIVE CLASS DESKTOP_FILE".
cat >"$home/facts.js" <<EOF
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (const w of windows) {
    if (w.caption !== "$caption")
        continue;
    const g = w.frameGeometry;
    callDBus("net.parumona.DesktopDriver", "/", "net.parumona.DesktopDriver", "report",
             ["window", g.x, g.y, g.width, g.height, w.pid, w.maximizable, w.resizeable,
              w === (workspace.activeWindow || workspace.activeClient), w.resourceClass,
              w.desktopFileName || "-"].join(" "));
}
callDBus("net.parumona.DesktopDriver", "/", "net.parumona.DesktopDriver", "report", "end");
EOF
[ -z "${as_user_prefix[*]}" ] || chown "$uid" "$home/facts.js"
game_window() {
    drive kwin-script "$home/facts.js" && [ "${#reply[@]}" -eq 1 ] || return 1
    read -r _ k_x k_y k_width k_height k_pid k_maximisable k_resizable k_active k_class k_desktop_file \
        <<<"${reply[0]}"
}
kwin_answers() { drive kwin-script "$home/facts.js"; }
wait_for 30 kwin_answers || fail "KWin does not run scripts: $(cat "$work/why")"

compositing=$(as_user dbus-send --session --print-reply --dest=org.kde.KWin /KWin \
    org.kde.KWin.supportInformation | sed -n 's/^Compositing Type: //p')
note "KWin composites with ${compositing:-what it does not say}, nested in Xvfb $host_display"

# shellcheck source=frame_pixels.sh
source "$(dirname "$0")/frame_pixels.sh"
frame_check=${FRAME_CHECK:-$(dirname "$program")/tests/support/frame_check}
[ -x "$frame_check" ] || fail "no screenshot reader at $frame_check (set FRAME_CHECK)"

# The whole screen into $1 (PNG): the Xvfb's root window.
full_shot() {
    as_user env DISPLAY="$host_display" xwd -root -silent >"$work/screen.xwd" &&
        [ -s "$work/screen.xwd" ] &&
        "$frame_check" crop "$work/screen.xwd" 0 0 "$screen_width" "$screen_height" "$1"
}
# The client area's top-left corner on the screen, found by the title frame's vase.
find_frame() {
    local found
    full_shot "$work/screen.png" || { echo "no screenshot" >"$work/why"; return 1; }
    found=$("$find_sprite" "$work/screen.png" "$assets/imagelist1.png" 4 36 36) || return 1
    [ -n "$found" ] && [ "$(wc -l <<<"$found")" -eq 1 ] ||
        { echo "the vase is at ${found:-no place}" >"$work/why"; return 1; }
    read -r frame_x frame_y <<<"$found"
    frame_x=$((frame_x - 162)) frame_y=$((frame_y - 162))
}
# The screenshot's client area, for frame_check, as $work/shot: on Wayland from the screen, on
# X11 the window's own pixels, as Xwayland holds them.
shoot() {
    if [ -n "${wid:-}" ]; then
        as_user xwd -silent -id "$wid" >"$work/shot"
    else
        full_shot "$work/screen.png" &&
            "$frame_check" crop "$work/screen.png" "$frame_x" "$frame_y" 360 360 "$work/shot"
    fi
}

await_end() {  # until $1 (ms); sets status
    while running "$game_pid"; do
        [ "$(now_ms)" -lt "$1" ] || return 1
        sleep 0.02
    done
    status=0
    wait "$game_pid" || status=$?
    game_pid=''
}
game_active() { game_window && [ "$k_active" = true ]; }
# Closes the active game through KWin's Window Close shortcut; it must end with status 0 in 3 s.
close_game() {
    local since
    wait_for 30 game_active || fail "run $1: the game's window never became active"
    since=$(now_ms)
    drive shortcut Window Close || fail "$(cat "$work/why")"
    await_end $((since + exit_deadline_ms)) || fail "run $1: still running 3 s after Window Close"
    [ "$status" -eq 0 ] || fail "run $1: exit status $status"
    closed_in=$(( $(now_ms) - since ))
}
start_game() {
    spawn "$home" "$work/game.log" "$home/bin/parumona-launcher"
    game_pid=$spawned_pid
    wait_for 30 game_window || fail "no window of the game appeared under KWin"
}

# --- the game on Wayland, started as the menu entry starts it ---------------------------------
start_game
# The game's X11 windows, one id a line, into x11_windows.
find_x11_windows() {
    x11_windows=$(as_user xdotool search --all --pid "$game_pid" --name "^$caption\$" 2>/dev/null) || true
}
find_x11_windows
[ "$k_pid" = "$game_pid" ] && [ -z "$x11_windows" ] && [ "$k_class" = "$app_id" ] ||
    fail "the window is no native Wayland window of app id $app_id: pid $k_pid (the game's $game_pid), X11 windows '$x11_windows', class $k_class"
[ "$k_desktop_file" = "$app_id" ] || fail "KWin ties the window to '$k_desktop_file'"
ok "a native Wayland window with app id $k_class, tied to the entry $k_desktop_file"
[ "$k_maximisable $k_resizable" = "false false" ] ||
    fail "KWin may maximise ($k_maximisable) or resize ($k_resizable) the window"
ok "KWin offers no maximise or resize"
wait_for 30 find_frame || fail "no title frame on the screen: $(cat "$work/why")"
cp "$work/screen.png" "$output/title.png"
"$frame_check" crop "$work/screen.png" $((frame_x - 30)) $((frame_y - 60)) 420 440 \
    "$output/title-bar.png"
wait_for_frame title_frame "$work/title.rgb" || fail "title frame: $(cat "$work/why")"
ok "the title frame on the screen, its client area at ($frame_x, $frame_y)"

# KWin's Maximize shortcut: KWin runs it before it answers the script that follows, as both reach
# it over the bus in that order; then the frame must still be where it was on the screen.
place="$k_x $k_y $k_width $k_height" x=$frame_x y=$frame_y
wait_for 30 game_active || fail "the game's window never became active"
drive shortcut Window Maximize || fail "$(cat "$work/why")"
game_window || fail "the game's window went away"
[ "$k_x $k_y $k_width $k_height" = "$place" ] ||
    fail "KWin's Maximize moved or resized the window from $place to $k_x $k_y $k_width $k_height"
find_frame || fail "after Maximize: $(cat "$work/why")"
cp "$work/screen.png" "$output/maximize-shortcut.png"
[ "$frame_x $frame_y" = "$x $y" ] ||
    fail "after Maximize the frame is at ($frame_x, $frame_y), not ($x, $y)"
ok "KWin's Maximize shortcut: the window stays at ($k_x, $k_y), $k_width by $k_height"

# --- closing, again and again -----------------------------------------------------------------
slowest=0
for ((run = 1; run <= closings; run++)); do
    [ "$run" -eq 1 ] || start_game
    close_game "$run"
    [ "$closed_in" -le "$slowest" ] || slowest=$closed_in
done
ok "closed with KWin's Window Close $closings times: each ended with status 0 within 3 s (slowest $slowest ms)"
[ ! -s "$work/game.log" ] || fail "the game printed: $(head -c 2000 "$work/game.log")"
ok "Qt printed nothing"

# --- the same game on X11, through Xwayland -----------------------------------------------------
desktop_env+=(QT_QPA_PLATFORM=xcb)
start_game
one_x11_window() { find_x11_windows && [ -n "$x11_windows" ] && [ "$(wc -l <<<"$x11_windows")" -eq 1 ]; }
wait_for 30 one_x11_window || fail "no one X11 window of the game: '$x11_windows'"
[ "$k_pid" = "$game_pid" ] || fail "KWin's window of the game is of pid $k_pid, not $game_pid"
wid=$x11_windows
class=$(as_user xprop -id "$wid" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
[ "$class" = "$startup_wm_class" ] || fail "WM_CLASS is '$class', the entry's StartupWMClass '$startup_wm_class'"
desktop_file=$(as_user xprop -id "$wid" _KDE_NET_WM_DESKTOP_FILE)
[ "$desktop_file" = "_KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = \"$app_id\"" ] ||
    fail "the desktop-file property is: $desktop_file"
[ "$k_desktop_file" = "$app_id" ] || fail "KWin ties the X11 window to '$k_desktop_file'"
[ "$k_maximisable $k_resizable" = "false false" ] ||
    fail "KWin may maximise ($k_maximisable) or resize ($k_resizable) the X11 window"
ok "X11: WM_CLASS $class as the entry's StartupWMClass; _KDE_NET_WM_DESKTOP_FILE $app_id, and KWin ties it to that entry; not maximisable or resizable"
wait_for_frame title_frame "$output/x11-title.xwd" || fail "X11: title frame: $(cat "$work/why")"
ok "X11: the title frame in the window"
close_game X11
ok "X11: closed with Window Close, status 0 in $closed_in ms"
note "KWin test passed"
