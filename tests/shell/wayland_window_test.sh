#!/usr/bin/env bash
# Starts the built program as a native client of its own headless sway and checks the window: an
# xdg-shell toplevel with the game's app id and caption, fixed at 360 by 360; the title frame;
# Enter, Left, Right, a held Up and 0; the box of a start without "score.dat"; sharp 2 by 2 blocks
# at output scale 2; the frame centred in a window larger than asked for, and in a fullscreen one
# at the largest whole scale. Then it starts the program again and again and ends it each way
# there is, under sway and under Xvfb with openbox, with and without a session bus: every run
# must end with status 0 within 3 s.
# sway refuses to run as root, so the compositor, the game and the tools run as an unprivileged
# user (nobody, or one made here) in a private folder of that user.
# Usage: wayland_window_test.sh PROGRAM [WAKE_DELAY_LIBRARY]
# With the library (wake_delay.cpp), a last loop under sway slows Qt's Wayland event threads down
# to widen the race that made the program hang at exit.
# PARUMONA_EXIT_STARTS (default 30) sets the starts of each way out on each platform; FRAME_CHECK
# names the reader of screenshots (tests/support/frame_check in the build).
set -euo pipefail
# The caption travels through the locale's encoding; it must be able to hold it.
export LC_ALL=C.UTF-8

program=$(realpath "$1")
frame_check=${FRAME_CHECK:-$(dirname "$program")/tests/support/frame_check}
wake_delay=${2:+$(realpath "$2")}
caption='ぱるもな'
app_id='net.parumona.Parumona'
exit_starts=${PARUMONA_EXIT_STARTS:-30}
exit_deadline_ms=3000
output_width=1600 output_height=1200

skip() {
    echo "SKIPPED: $*"
    exit 77
}

for tool in sway swaymsg swaybg wtype grim jq Xvfb openbox xdotool xwd dbus-daemon; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done

# --- the unprivileged user and its private folder -------------------------------------------

made_user=''
as_user_prefix=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || skip "setpriv is missing: cannot run sway as another user"
    user=nobody
    if ! id -u "$user" >/dev/null 2>&1; then
        user=parumona-test
        if ! id -u "$user" >/dev/null 2>&1; then
            useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null ||
                skip "no unprivileged user: nobody is missing and useradd failed"
            made_user=$user
        fi
    fi
    as_user_prefix=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups)
    "${as_user_prefix[@]}" true 2>/dev/null || skip "cannot switch to user $user (no CAP_SETUID?)"
fi
uid=$("${as_user_prefix[@]}" id -u)

work=$(mktemp -d)  # the test's own files: logs and screenshots
home="$work/user"  # the user's: its runtime folder, the game's folders, the program
rt="$home/runtime"
pids=()       # what runs for the whole test, ended at exit
game_pid=''   # the game of the moment, until it is reaped
x11_loop=''   # the exit loop under X11, while it runs

cleanup() {
    local pid
    [ -z "$game_pid" ] || kill -9 "$game_pid" 2>/dev/null || true
    [ -z "$x11_loop" ] || kill "$x11_loop" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
    [ -z "$made_user" ] || userdel "$made_user" 2>/dev/null || true
}
trap cleanup EXIT

chmod 0711 "$work"
mkdir -p "$rt" "$home/run" "$home/empty"
printf '0\r\n' >"$home/run/score.dat"
# A copy the user can run, wherever the build tree is and whatever its permissions.
cp "$program" "$home/parumona"
[ -z "$wake_delay" ] || cp "$wake_delay" "$home/wake_delay.so"
chmod 0700 "$home" "$rt"
[ -z "${as_user_prefix[*]}" ] || chown -R "$uid:$(id -g "$user")" "$home"

base_env=(HOME="$home" PATH="$PATH" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$rt")
platform_env=()  # set for sway, then for X11
game_env=()      # for the game alone

# Runs a command as the user, with a clean environment.
as_user() { "${as_user_prefix[@]}" env -i "${base_env[@]}" "${platform_env[@]}" "$@"; }

# Starts a command as the user in the background, in folder $1 with output to $2; its pid (the
# command's own, as every step execs) goes to spawned_pid.
spawn() {
    local dir=$1 log=$2
    shift 2
    (cd "$dir" && exec "${as_user_prefix[@]}" env -i "${base_env[@]}" "${platform_env[@]}" "$@") \
        >>"$log" 2>&1 </dev/null &
    spawned_pid=$!
}
# The same for what runs until the end of the test.
spawn_for_test() {
    spawn "$@"
    pids+=("$spawned_pid")
}

# shellcheck source=test_steps.sh
source "$(dirname "$0")/test_steps.sh"
ok() { echo "[${SECONDS}s] ok: $*"; }

now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }

# Waits for the game's process to end, at most until $1 (ms); then reaps it. Sets end_ms and
# status; fails if it still runs, leaving it running.
await_end() {
    local deadline=$1
    while running "$game_pid"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.02
    done
    end_ms=$(now_ms)
    status=0
    wait "$game_pid" || status=$?
    game_pid=''
}

# Ends a game that did not end by itself, keeping its threads' stacks in $1 when gdb can get them.
kill_hung_game() {
    if [ -n "${1:-}" ] && command -v gdb >/dev/null; then
        timeout 20 gdb -p "$game_pid" -batch -ex 'thread apply all bt' >"$1" 2>&1 || true
    fi
    kill -9 "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=''
}

# Expects the game to end with status 0 within 3 s of the moment $1 (ms).
expect_end() {
    local since=$1 what=$2
    if ! await_end $((since + exit_deadline_ms)); then
        kill_hung_game "$work/hung.txt"
        fail "$what: the program did not end within 3 s; its threads: $(head -c 6000 "$work/hung.txt")"
    fi
    [ "$status" -eq 0 ] || fail "$what: exit status $status"
}

# shellcheck source=frame_pixels.sh
source "$(dirname "$0")/frame_pixels.sh"
[ -x "$frame_check" ] || fail "no screenshot reader at $frame_check (set FRAME_CHECK)"

# ================================ sway ========================================================

cat >"$home/sway.config" <<EOF
xwayland disable
output * resolution ${output_width}x${output_height} position 0 0 scale 1
default_border none
default_floating_border none
output * bg #000000 solid_color
EOF
[ -z "${as_user_prefix[*]}" ] || chown "$uid" "$home/sway.config"

spawn_for_test "$home" "$work/sway.log" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$home/sway.config"
sway_pid=$spawned_pid
sway_ready() {
    [ -S "$rt/sway-ipc.$uid.$sway_pid.sock" ] && compgen -G "$rt/wayland-*.lock" >/dev/null
}
wait_for 30 sway_ready || fail "sway did not start: $(tail -n 20 "$work/sway.log")"
socket=$(compgen -G "$rt/wayland-*.lock" | head -n1)
socket=$(basename "${socket%.lock}")
platform_env=(WAYLAND_DISPLAY="$socket" SWAYSOCK="$rt/sway-ipc.$uid.$sway_pid.sock"
              QT_QPA_PLATFORM=wayland)
note "sway runs on $socket as user $("${as_user_prefix[@]}" id -un)"

sway_msg() { as_user swaymsg "$@" >/dev/null; }
# The seat's keyboard for the whole test: each wtype brings a keyboard of its own, and without
# one already on the seat the first key of each would be lost.
spawn_for_test "$home" "$work/keyboard.log" wtype -s 3600000
seat_keyboard() {
    [ "$(as_user swaymsg -t get_inputs -r | jq '[.[] | select(.type == "keyboard")] | length')" -ge 1 ]
}
wait_for 10 seat_keyboard || fail "wtype's keyboard never reached the seat: $(cat "$work/keyboard.log")"
wl_key() { as_user wtype -k "$1"; }

# The game's node in sway's tree as "shell app_id type x y w h gw gh focused name", where (x, y, w,
# h) is its content on the output and (gw, gh) the window's natural size, as the client set it.
wl_window() {
    as_user swaymsg -t get_tree -r | jq -r --argjson pid "$1" '
        [.. | objects | select(.pid? == $pid)] | first // empty |
        [.shell, .app_id, .type, .rect.x + .window_rect.x, .rect.y + .window_rect.y,
         .window_rect.width, .window_rect.height, .geometry.width, .geometry.height, .focused,
         .name] | map(tostring) | join(" ")'
}
# Fills the globals of the game's window; fails while it has none.
wl_window_up() {
    local line
    line=$(wl_window "$game_pid") && [ -n "$line" ] || return 1
    read -r wl_shell wl_app_id wl_type wl_x wl_y wl_w wl_h wl_gw wl_gh wl_focused wl_name <<<"$line"
}
wl_start_game() {
    spawn "$1" "$work/game.log" "$home/parumona"
    game_pid=$spawned_pid
    wait_for 30 wl_window_up || fail "no window of the program appeared under sway"
}

# A screenshot of the window's content (at the output's scale).
shoot() { as_user grim -t ppm -g "$wl_x,$wl_y ${wl_w}x$wl_h" - >"$work/shot"; }

# --- a normal run -----------------------------------------------------------------------------

wl_start_game "$home/run"
[ "$wl_shell" = xdg_shell ] && [ "$wl_app_id" = "$app_id" ] && [ "$wl_name" = "$caption" ] ||
    fail "the window is shell '$wl_shell', app id '$wl_app_id', caption '$wl_name'"
ok "a native Wayland client: shell $wl_shell, app id $wl_app_id, caption $wl_name"

[ "$wl_gw x $wl_gh" = "360 x 360" ] && [ "$wl_w x $wl_h" = "360 x 360" ] ||
    fail "the window is ${wl_gw}x$wl_gh in a ${wl_w}x$wl_h frame"
[ "$wl_type" = floating_con ] || fail "sway tiles the window ($wl_type): it is not fixed-size"
ok "360 by 360, and floated by sway as a window of fixed size"

wait_for_frame title_frame "$work/title.ppm" || fail "title frame: $(cat "$work/why")"
ok "the title frame"

# Checks that the picture $1, $3 by $4 pixels, shows the title frame at the whole scale $2,
# centred, with black around it: sharp blocks of $2 by $2 pixels, each one pixel of the frame.
centred_title() {
    local picture=$1 scale=$2 width=$3 height=$4
    local side=$((360 * scale))
    read_frame "$picture" &&
        [ "$reading" = "title $(( (width - side) / 2 )) $(( (height - side) / 2 )) $scale ${width}x$height" ]
}

# A larger window than asked for: the frame sits centred in it.
sway_msg "[pid=$game_pid] resize set 500 500"
resized() { wl_window_up && [ "$wl_w x $wl_h" = "500 x 500" ]; }
wait_for 10 resized || fail "sway did not resize the window: it is ${wl_w}x$wl_h"
centred_in_window() {
    as_user grim -t ppm -g "$wl_x,$wl_y ${wl_w}x$wl_h" - >"$work/resized.ppm" &&
        centred_title "$work/resized.ppm" 1 500 500
}
wait_for 10 centred_in_window || fail "the title frame is not centred in a 500 by 500 window: $reading"
ok "resized by sway to 500 by 500: the frame stays 360 by 360, centred, with black around"
sway_msg "[pid=$game_pid] resize set 360 360"
back_to_fixed() { wl_window_up && [ "$wl_gw x $wl_gh $wl_w x $wl_h" = "360 x 360 360 x 360" ]; }
wait_for 10 back_to_fixed || fail "resized back, the window is ${wl_gw}x$wl_gh in ${wl_w}x$wl_h"

wl_key Return
wait_for_frame play_frame "$work/play.ppm" 3 || fail "play frame after Enter: $(cat "$work/why")"
ok "Enter starts a game: the play frame, the new column in column 3"
wl_key Left
wait_for_frame play_frame "$work/play.ppm" 2 || fail "after Left: $(cat "$work/why")"
ok "Left moves the column to column 2"
wl_key Right
wait_for_frame play_frame "$work/play.ppm" 3 || fail "after Right: $(cat "$work/why")"
ok "Right moves it back to column 3"

# Holding Up rotates the column once, however many repeats Qt makes of it; a new press rotates
# again. A new game for each try until the column has two colours, as one colour thrice shows no
# rotation. Each press is judged by the frame that follows it whether the column still falls or
# has landed meanwhile (see turned_once).
for attempt in 1 2 3 4 5 6; do
    # Back to the title first, so that the play frame read is the new game's.
    wl_key 0
    wait_for_frame title_frame "$work/title-again.ppm" || fail "title after 0: $(cat "$work/why")"
    wl_key Return
    wait_for_frame play_frame "$work/play.ppm" || fail "play frame: $(cat "$work/why")"
    before=$(piece_colours) next=$(field next | tr ',' ' ')
    read -r a b c <<<"$before"
    [ "$a" = "$b" ] && [ "$b" = "$c" ] || break
done
[ "$a" != "$b" ] || [ "$b" != "$c" ] || fail "six new games each began with one colour thrice"
[ "$(field well)" = empty ] || fail "a new game's well is not empty: $reading"
# One process holds the key: two would each bring a keyboard, and the first one's would be gone
# (and the key with it) when it ends.
as_user wtype -P Up -s 3000 -p Up
wait_for 10 turned_once "$before" "$next" empty ||
    fail "Up held for 3 s turned $before into one that is not turned once: $(column_seen)"
ok "Up held for 3 s rotates once: $before became $(turned "$before")"
shoot && play_frame >/dev/null || fail "no play frame after holding Up: $reading"
before=$(piece_colours) next=$(field next | tr ',' ' ') well=$(field well)
wl_key Up
wait_for 10 turned_once "$before" "$next" "$well" ||
    fail "Up pressed again turned $before (well $well) into one that is not turned once: $(column_seen)"
ok "a new press of Up rotates again: $before became $(turned "$before")"

wl_key 0
wait_for_frame title_frame "$work/title2.ppm" || fail "title after 0: $(cat "$work/why")"
cmp -s "$work/title.ppm" "$work/title2.ppm" || fail "the title frame after 0 differs from the first"
ok "0 returns to the same title frame"

closed=$(now_ms)
sway_msg "[pid=$game_pid] kill"
expect_end "$closed" "closed by sway"
cmp -s "$home/run/score.dat" <(printf '0\r\n') || fail "score.dat changed: $(od -c "$home/run/score.dat")"
ok "closed by sway, it ended with status 0 in $((end_ms - closed)) ms; score.dat is unchanged"
# Qt 6.8 under sway 1.10 says this once a start about the seat's keyboard, and goes on with the
# keys as before; that line alone is let through.
harmless='qt.qpa.wayland: unknown keymap format: 0'
printed=$(grep -vxF "$harmless" "$work/game.log" || true)
[ -z "$printed" ] || fail "the program printed: $(head -c 2000 <<<"$printed")"
ok "Qt printed nothing$(grep -qxF "$harmless" "$work/game.log" && echo " but: $harmless")"

# --- a run without score.dat ------------------------------------------------------------------

wl_start_game "$home/empty"
[ "$wl_name" = "$caption" ] || fail "the box's caption is '$wl_name'"
[ "$wl_gw x $wl_gh" != "360 x 360" ] || fail "the game window appeared instead of a message box"
# Once the box is drawn the program waits in it: a window shown with it would be there by then.
box_drawn() {
    as_user grim -t ppm -g "$wl_x,$wl_y ${wl_w}x$wl_h" - >"$work/box.ppm" &&
        [ "$("$frame_check" colours "$work/box.ppm")" -gt 2 ]
}
wait_for 10 box_drawn || fail "the box was never drawn"
[ "$(as_user swaymsg -t get_tree -r | jq --argjson pid "$game_pid" '[.. | objects | select(.pid? == $pid)] | length')" = 1 ] ||
    fail "a second window appeared beside the box"
focused_box() { wl_window_up && [ "$wl_focused" = true ]; }
wait_for 10 focused_box || fail "the box never got the focus"
pressed=$(now_ms)
wl_key Return
expect_end "$pressed" "OK on the box"
[ ! -e "$home/empty/score.dat" ] || fail "the program created score.dat"
ok "without score.dat: one box ($wl_gw by $wl_gh) captioned $caption, and status 0 $((end_ms - pressed)) ms after Return"

# --- output scale 2: every pixel of the frame a sharp 2 by 2 block ----------------------------

sway_msg "output * scale 2"
wl_start_game "$home/run"
[ "$wl_gw x $wl_gh" = "360 x 360" ] || fail "at scale 2 the window is ${wl_gw}x$wl_gh logical pixels"
# Sharp: the screenshot is made of whole 2 by 2 blocks, and one pixel of each is a title frame.
# Qt 6.8 turns the text's hinting off at an output scale of 2 (as for a scale factor under X11),
# Qt 6.4 keeps it: the frame is either reference, drawn without or with the factor.
sharp_title() {
    as_user grim -t ppm -g "$wl_x,$wl_y 360x360" - >"$work/scaled.ppm" || return 1
    centred_title "$work/scaled.ppm" 2 720 720 && return 0
    local hinted=$reading
    QT_SCALE_FACTOR=2 centred_title "$work/scaled.ppm" 2 720 720 && return 0
    reading="hinted: $hinted; unhinted: $reading"
    return 1
}
wait_for 20 sharp_title || fail "at scale 2 the title is not a title frame in sharp 2 by 2 blocks: $reading"
ok "at output scale 2: the title frame in sharp 2 by 2 blocks, 720 by 720 pixels"
closed=$(now_ms)
sway_msg "[pid=$game_pid] kill"
expect_end "$closed" "closed by sway at scale 2"
sway_msg "output * scale 1"

# --- fullscreen: the frame centred at the largest whole scale ---------------------------------

wl_start_game "$home/run"
wait_for_frame title_frame "$work/title3.ppm" || fail "title frame: $(cat "$work/why")"
sway_msg "[pid=$game_pid] fullscreen enable"
# The largest whole scale that fits the output. (sway's tree cannot tell whether the client
# followed: its "geometry" is the size the window had when it floated.)
scale=$(( (output_width < output_height ? output_width : output_height) / 360 ))
centred_on_output() {
    as_user grim -t ppm - >"$work/full.ppm" &&
        centred_title "$work/full.ppm" "$scale" "$output_width" "$output_height"
}
wait_for 20 centred_on_output ||
    fail "fullscreen: no title frame at scale $scale centred on the output with black around: $reading"
ok "fullscreen: the frame at scale $scale, centred on the output, with black around"
sway_msg "[pid=$game_pid] fullscreen disable"
wait_for 20 back_to_fixed || fail "after fullscreen the window is ${wl_gw}x$wl_gh in ${wl_w}x$wl_h"
wait_for_frame title_frame "$work/title4.ppm" || fail "title after fullscreen: $(cat "$work/why")"
ok "out of fullscreen: 360 by 360 again, with the title frame"
closed=$(now_ms)
sway_msg "[pid=$game_pid] kill"
expect_end "$closed" "closed by sway after fullscreen"

# ================================ the exit loop ===============================================
# Each way out, $exit_starts times, every other run with a session bus: each run must end with
# status 0 within 3 s of the close or the OK.

spawn_for_test "$home" "$work/dbus.log" dbus-daemon --session --nofork --nopidfile \
    --address="unix:path=$home/session-bus" --print-address=1
# Not in the runtime folder: libdbus would find it there without being told.
wait_for 10 test -S "$home/session-bus" || fail "dbus-daemon did not start: $(cat "$work/dbus.log")"
bus_address="unix:path=$home/session-bus"

# One start and one way out ($1: title, play, zero or box) on the platform whose functions start
# with $2 (_up, _shows, _key, _close, _box_ready); $3 is "bus" or "none". The game alone gets the
# settings in game_env and runs under the command in pin. Sets result to the time from the close
# or the OK to the end in ms, or to what went wrong.
exit_run() {
    local way=$1 on=$2 bus=$3 saved_env=("${platform_env[@]}")
    [ "$bus" = none ] || platform_env+=(DBUS_SESSION_BUS_ADDRESS="$bus_address")
    platform_env+=("${game_env[@]}")
    local folder="$home/run"
    [ "$way" != box ] || folder="$home/empty"
    spawn "$folder" "$work/loop-game.log" "${pin[@]}" "$home/parumona"
    game_pid=$spawned_pid
    platform_env=("${saved_env[@]}")
    result=''
    if ! wait_for 20 "${on}_up"; then
        result="no window within 20 s"
    else
        case $way in
        title) wait_for 10 "${on}_shows" title || result="no title frame" ;;
        play | zero)
            if ! wait_for 10 "${on}_shows" title; then
                result="no title frame"
            else
                "${on}_key" Return
                wait_for 10 "${on}_shows" play || result="Enter started no game"
                if [ -z "$result" ] && [ "$way" = zero ]; then
                    "${on}_key" 0
                    wait_for 10 "${on}_shows" title || result="0 did not return to the title"
                fi
            fi ;;
        box) wait_for 10 "${on}_box_ready" || result="the box never had the focus" ;;
        esac
    fi
    if [ -n "$result" ]; then
        kill_hung_game
        return 1
    fi
    local since
    since=$(now_ms)
    if [ "$way" = box ]; then "${on}_key" Return; else "${on}_close"; fi
    if ! await_end $((since + exit_deadline_ms)); then
        kill_hung_game "$work/hung-$on-$way-$bus.txt"
        result="still running 3 s later"
        return 1
    fi
    [ "$status" -eq 0 ] || { result="exit status $status"; return 1; }
    result=$((end_ms - since))
}

# Runs the exit loop of one platform: $1 names it in the report, $2 starts its functions' names;
# $3 starts of each way out after it.
exit_loop() {
    local name=$1 on=$2 starts=$3 way failed=0
    shift 3
    for way in "$@"; do
        local run ended=0 slowest=0 problems=() bus what
        for ((run = 1; run <= starts; run++)); do
            bus=none
            [ $((run % 2)) -eq 1 ] || bus=bus
            if exit_run "$way" "$on" "$bus"; then
                ended=$((ended + 1))
                [ "$result" -le "$slowest" ] || slowest=$result
            else
                problems+=("run $run ($bus): $result")
            fi
        done
        case $way in
        title) what="closed on the title screen" ;;
        play) what="closed during a game" ;;
        zero) what="0, then closed" ;;
        box) what="OK on the start-up box" ;;
        esac
        if [ "${#problems[@]}" -eq 0 ]; then
            ok "$name, $what: $ended of $starts ended with status 0 within 3 s (slowest $slowest ms)"
        else
            echo "FAIL: $name, $what: $ended of $starts ended with status 0 within 3 s" >&2
            printf '  %s\n' "${problems[@]}" >&2
            failed=1
        fi
    done
    for way in "$work"/hung-"$on"-*.txt; do
        [ -e "$way" ] || continue
        echo "--- the threads of a run that did not end ($(basename "$way")):" >&2
        grep -E '^(Thread|#[0-9]+ .* in )' "$way" | head -n 60 >&2
        break
    done
    return "$failed"
}

wl_up() { wl_window_up; }
wl_shows() {
    local sum
    sum=$(as_user grim -t ppm -g "$wl_x,$wl_y 360x360" - | tail -c $((360 * 360 * 3)) | md5sum)
    case $1 in
    title) [ "$sum" = "$wl_title" ] ;;
    play) [ "$sum" != "$wl_title" ] ;;
    esac
}
wl_close() { sway_msg "[pid=$game_pid] kill"; }
wl_box_ready() { wl_window_up && [ "$wl_focused" = true ]; }

# The title frame as the raw screenshot of each platform, to tell the screens apart quickly.
wl_title=$(tail -c $((360 * 360 * 3)) "$work/title.ppm" | md5sum)
wl_env=("${platform_env[@]}")

# ================================ X11 =========================================================

cat >"$home/openbox.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
</openbox_config>
EOF
[ -z "${as_user_prefix[*]}" ] || chown "$uid" "$home/openbox.xml"

# Xvfb picks a free display itself and names it on the descriptor it is given.
platform_env=()
(cd "$home" && exec "${as_user_prefix[@]}" env -i "${base_env[@]}" Xvfb -displayfd 3 \
    -screen 0 "${output_width}x${output_height}x24" -nolisten tcp -noreset 3>"$work/display") \
    >"$work/xvfb.log" 2>&1 </dev/null &
pids+=("$!")
wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
x11_env=(DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb)
platform_env=("${x11_env[@]}")
spawn_for_test "$home" "$work/openbox.log" openbox --config-file "$home/openbox.xml"
wm_ready() { as_user xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 30 wm_ready || fail "openbox did not start: $(cat "$work/openbox.log")"
note "Xvfb on ${x11_env[0]#DISPLAY=} with openbox"

x11_up() {
    local found
    found=$(as_user xdotool search --all --pid "$game_pid" --onlyvisible --name "^$caption\$" 2>/dev/null) &&
        [ "$(wc -l <<<"$found")" -eq 1 ] && x11_wid=$found
}
x11_raw() { as_user xwd -silent -id "$x11_wid" | tail -c $((360 * 360 * 4)); }
x11_shows() {
    local sum
    sum=$(x11_raw | md5sum)
    case $1 in
    title) [ "$sum" = "$x11_title" ] ;;
    play) [ "$sum" != "$x11_title" ] ;;
    esac
}
x11_key() { as_user xdotool windowactivate --sync "$x11_wid" key --clearmodifiers "$1"; }
# openbox's Close, as the player's Alt+F4 asks it: WM_DELETE_WINDOW to the window.
x11_close() { x11_key alt+F4; }
x11_box_ready() { x11_up && [ "$(as_user xdotool getactivewindow 2>/dev/null)" = "$x11_wid" ]; }

# The title frame on X11, told by its pixels once.
spawn "$home/run" "$work/game.log" "$home/parumona"
game_pid=$spawned_pid
wait_for 30 x11_up || fail "no window of the program appeared under X11"
x11_title() {
    as_user xwd -silent -id "$x11_wid" >"$work/title.xwd" && read_frame "$work/title.xwd" &&
        [ "$reading" = "title 0 0 1 360x360" ]
}
wait_for 30 x11_title || fail "no title frame under X11: $reading"
x11_title=$(tail -c $((360 * 360 * 4)) "$work/title.xwd" | md5sum)
closed=$(now_ms)
x11_close
expect_end "$closed" "closed by openbox"
ok "X11: the title frame, and closed by openbox it ended with status 0 in $((end_ms - closed)) ms"

# ================================ the exit loops ==============================================
# Both platforms at once, to keep the test short; each loop's games are its own.

# Each game of the loops keeps to one CPU, the Wayland ones to the first the test may use and the
# X11 ones to the last, so that its threads take turns as on a busy machine: a race between them
# at exit then shows far more often.
cpus=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //') || cpus=''
first_cpu=$(grep -o '^[0-9]*' <<<"$cpus") || first_cpu=''
last_cpu=$(grep -o '[0-9]*$' <<<"$cpus") || last_cpu=''
pin=()
note "exit loops under sway and X11: $exit_starts starts of each way out on each${cpus:+, on CPUs $first_cpu and $last_cpu}"
(
    platform_env=("${x11_env[@]}")
    [ -z "$last_cpu" ] || pin=(taskset -c "$last_cpu")
    exit_loop X11 x11 "$exit_starts" title play zero box
) >"$work/x11-loop.txt" 2>&1 &
x11_loop=$!
loop_failed=0
platform_env=("${wl_env[@]}")
[ -z "$first_cpu" ] || pin=(taskset -c "$first_cpu")
exit_loop Wayland wl "$exit_starts" title play zero box || loop_failed=1
# Qt's event threads slowed down: the race at exit shows in a good part of the runs of a program
# that tears Qt down. (The slowed threads lose the key of a box, so the box is left out.)
if [ -n "$wake_delay" ]; then
    game_env=(LD_PRELOAD="$home/wake_delay.so")
    exit_loop "Wayland, event threads slowed" wl $(( (exit_starts + 2) / 3 )) title zero ||
        loop_failed=1
    game_env=()
else
    echo "NOT CHECKED: the exit with Qt's event threads slowed (no WAKE_DELAY_LIBRARY given)"
fi
wait "$x11_loop" || loop_failed=1
x11_loop=''
cat "$work/x11-loop.txt"

[ "$loop_failed" -eq 0 ] || fail "some runs did not end at once with status 0"
note "wayland window test passed"
