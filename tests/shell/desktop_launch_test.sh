#!/usr/bin/env bash
# Starts the installed package's game as a desktop menu does: the installed entry's Exec line
# with its field codes removed, run from a fresh, empty home folder with a runtime folder and no
# other XDG variables, in an Xvfb of its own. The first launch must show the title frame with no
# message box and nothing printed, leave a score.dat holding 0 in the player's data folder, and
# end with status 0 when the window is closed as a window manager closes it; a second launch must
# leave the score.dat it finds as it is. Run directly in an empty folder, the installed program
# still shows its cannot-open box and creates nothing. The autopkgtest runs it on the installed
# package (ROOT /); ROOT may also be a folder a package was unpacked into.
# Usage: desktop_launch_test.sh ROOT
# FRAME_CHECK names the reader of screenshots (tests/support/frame_check), WM_REQUEST the sender
# of a window manager's requests (tests/shell/wm_request).
set -euo pipefail
# xdotool and xprop turn the caption into the locale's encoding; it must be able to hold it.
export LC_ALL=C.UTF-8

for tool in Xvfb xdotool xprop xwininfo xwd od; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool not found"; exit 77; }
done

install_root=$(realpath "${1:?usage: desktop_launch_test.sh ROOT}")
install_root=${install_root%/}
frame_check=${FRAME_CHECK:?set FRAME_CHECK to tests/support/frame_check}
wm_request=${WM_REQUEST:?set WM_REQUEST to tests/shell/wm_request}
caption='ぱるもな'
work=$(mktemp -d)
xvfb_pid=''
game_pid=''

cleanup() {
    local pid
    for pid in $game_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=test_steps.sh
source "$(dirname "$0")/test_steps.sh"

# --- the installed desktop entry ----------------------------------------------------------

entry=$install_root/usr/share/applications/net.parumona.Parumona.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"

# The value of key $1 in the entry's [Desktop Entry] group.
entry_value() {
    awk -v key="$1" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$entry"
}

# Field codes go and "%%" becomes "%", as a desktop does before it runs the line.
command_line=''
exec_value=$(entry_value Exec)
for ((i = 0; i < ${#exec_value}; i++)); do
    if [ "${exec_value:i:1}" = % ]; then
        [ "${exec_value:i+1:1}" = % ] && command_line+=%
        i=$((i + 1))
    else
        command_line+=${exec_value:i:1}
    fi
done
# Quoted arguments would need the entry's quoting rules; the line has none, and must stay so.
case $command_line in *[\"\'\\]*) fail "quoting in the Exec line: $exec_value" ;; esac
read -r -a command <<<"$command_line"
[ "${#command[@]}" -gt 0 ] || fail "the entry has no Exec line"
note "the entry runs: ${command[*]}"
wm_class=$(entry_value StartupWMClass)
[ -n "$wm_class" ] || fail "the entry has no StartupWMClass"

# A bare name is looked up in a PATH that holds the install's games first, as Debian's does.
desktop_path=$install_root/usr/games:/usr/local/bin:/usr/bin:/bin

# --- the X server -------------------------------------------------------------------------

start_xvfb 800x600x24

windows_named() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null || true; }
one_window() { [ "$(windows_named | wc -l)" -eq 1 ]; }

# Starts the command given in folder $1 with only what a desktop session would pass on: the home
# folder, the runtime folder, PATH and the display.
start_as_desktop() {
    local folder=$1
    shift
    (cd "$folder" && exec env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" PATH="$desktop_path" \
        DISPLAY="$display" LANG=C.UTF-8 "$@") >>"$work/game.log" 2>&1 &
    game_pid=$!
}

# Closes the window as a window manager's close button does; the game must end with status 0.
close_game() {
    "$wm_request" delete "$wid" || fail "wm_request delete failed"
    wait_for 30 ended "$game_pid" || fail "the game did not end when its window was closed"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=''
    [ "$status" -eq 0 ] || fail "the game ended with status $status when closed: $(cat "$work/game.log")"
}

# --- pixels: the title frame --------------------------------------------------------------

# shellcheck source=frame_pixels.sh
source "$(dirname "$0")/frame_pixels.sh"
[ -x "$frame_check" ] || fail "no screenshot reader at $frame_check (set FRAME_CHECK)"

# Screenshot of the window's client area.
shoot() { xwd -silent -id "$wid" >"$work/shot"; }

# Waits for the game's window and checks that it is the game's and shows the title frame, with
# no message box beside it.
expect_title_window() {
    local started=$SECONDS
    wait_for 30 one_window || fail "no window named $caption appeared: $(cat "$work/game.log")"
    wid=$(windows_named)
    local geometry width height
    geometry=$(xwininfo -id "$wid")
    width=$(sed -n 's/^ *Width: //p' <<<"$geometry")
    height=$(sed -n 's/^ *Height: //p' <<<"$geometry")
    [ "$width x $height" = "360 x 360" ] ||
        fail "a ${width}x${height} window appeared, not the game's (a message box?): $(cat "$work/game.log")"
    wait_for_frame title_frame "$work/title.xwd" || fail "the window shows no title frame: $(cat "$work/why")"
    note "title frame seen $((SECONDS - started)) s after the launch"
    [ "$(windows_named | wc -l)" -eq 1 ] || fail "a second window appeared beside the game's"
    local class
    class=$(xprop -id "$wid" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
    [ "$class" = "$wm_class" ] || fail "the window's class is '$class', the entry's '$wm_class'"
}

# --- the first and the second launch from the menu ----------------------------------------

home=$work/home runtime=$work/runtime
mkdir "$home" "$runtime"
chmod 700 "$runtime"
score=$home/.local/share/parumona/score.dat

note "first launch"
start_as_desktop "$home" "${command[@]}"
expect_title_window
cmp -s "$score" <(printf '0\r\n') || fail "score.dat is not 0: $(od -c "$score" 2>&1)"
close_game
note "closed, status 0"
[ ! -s "$work/game.log" ] || fail "the game printed: $(cat "$work/game.log")"

note "second launch, with a score.dat of the player's"
printf '77\nkeep' >"$score"
start_as_desktop "$home" "${command[@]}"
expect_title_window
close_game
cmp -s "$score" <(printf '77\nkeep') || fail "score.dat changed: $(od -c "$score")"

# --- the program itself, from a terminal in an empty folder --------------------------------

note "the installed program in an empty folder"
mkdir "$work/empty"
before=$(find "$home" | sort)
start_as_desktop "$work/empty" parumona
wait_for 30 one_window || fail "no message box appeared"
wid=$(windows_named)
xprop -id "$wid" _NET_WM_WINDOW_TYPE | grep -q DIALOG || fail "the window is no dialog box"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key --clearmodifiers Return
wait_for 30 ended "$game_pid" || fail "the program did not end after OK"
wait "$game_pid" || fail "exit code $? after the box"
game_pid=''
[ -z "$(ls -A "$work/empty")" ] || fail "the program made files: $(ls -A "$work/empty")"
[ "$(find "$home" | sort)" = "$before" ] || fail "the program changed the home folder"

echo "desktop launch test passed"
