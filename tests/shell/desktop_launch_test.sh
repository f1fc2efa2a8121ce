#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the game as a desktop menu does: the
# installed entry's Exec line with its field codes removed, run from a fresh, empty home folder
# with no XDG variables, in an Xvfb of its own. The first launch must show the title frame with
# no message box and leave a score.dat holding 0 in the player's data folder; a second launch
# must leave the score.dat it finds as it is. Run directly in an empty folder, the installed
# program still shows its cannot-open box and creates nothing.
# Usage: desktop_launch_test.sh CMAKE BUILD_FOLDER
# FRAME_CHECK names the reader of screenshots (tests/support/frame_check in the build).
set -euo pipefail
# xdotool and xprop turn the caption into the locale's encoding; it must be able to hold it.
export LC_ALL=C.UTF-8

for tool in Xvfb xdotool xprop xwininfo xwd od; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool not found"; exit 77; }
done

cmake=$1
build=$(realpath "$2")
frame_check=${FRAME_CHECK:-$build/tests/support/frame_check}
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

# --- the install and its desktop entry ----------------------------------------------------

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    fail "cmake --install failed: $(cat "$work/install.log")"
entry=$prefix/share/applications/net.parumona.Parumona.desktop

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

# A bare name is looked up in a PATH that holds the install first.
desktop_path=$prefix/bin:/usr/bin:/bin

# --- the X server -------------------------------------------------------------------------

start_xvfb 800x600x24

windows_named() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null || true; }
one_window() { [ "$(windows_named | wc -l)" -eq 1 ]; }

# Starts the command given in folder $1 with only what a desktop session would pass on: the home
# folder, PATH and the display.
start_as_desktop() {
    local folder=$1
    shift
    (cd "$folder" && exec env -i HOME="$home" PATH="$desktop_path" DISPLAY="$display" \
        LANG=C.UTF-8 "$@") >>"$work/game.log" 2>&1 &
    game_pid=$!
}

stop_game() {
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=''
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

home=$work/home
mkdir "$home"
score=$home/.local/share/parumona/score.dat

note "first launch"
start_as_desktop "$home" "${command[@]}"
expect_title_window
cmp -s "$score" <(printf '0\r\n') || fail "score.dat is not 0: $(od -c "$score" 2>&1)"
stop_game

note "second launch, with a score.dat of the player's"
printf '77\nkeep' >"$score"
start_as_desktop "$home" "${command[@]}"
expect_title_window
stop_game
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
