#!/usr/bin/env bash
# Installs the package that the package test left in BUILD_FOLDER/package/ as a player of this
# release would, `apt-get install ./parumona_….deb` in a fresh minimal system of the same release
# (Debian's archive supplies what it depends on), and starts the installed desktop entry's command
# there as an ordinary user with a fresh home folder and a runtime folder, on an Xvfb of this
# test's: the title frame must appear with no message box, and score.dat must hold 0.
# Needs root (chroot); the fresh system's mounts live in a mount namespace of this test's own.
# Usage: package_install_test.sh BUILD_FOLDER FRAME_CHECK
set -euo pipefail
export LC_ALL=C.UTF-8

[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: installing into a fresh system needs root"; exit 77; }
for tool in unshare chroot Xvfb xdotool xwininfo xwd; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool not found"; exit 77; }
done

build=$(realpath "$1")
frame_check=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
source "$project/scripts/release.sh"
# shellcheck source=test_steps.sh
source "$here/test_steps.sh"

debs=("$build"/package/parumona_*.deb)
[ -f "${debs[0]}" ] || fail "no package in $build/package (the package test makes it)"
deb=${debs[0]}
caption='ぱるもな'
work=$(mktemp -d /var/tmp/parumona-install.XXXXXX)
root=$work/root
xvfb_pid=''
game_pid=''

cleanup() {
    # Killing the namespace's parent kills everything in it (--kill-child, its own process ids).
    [ -z "$game_pid" ] || kill -KILL "$game_pid" 2>/dev/null || true
    local pid
    for pid in $game_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    # The mounts went with the namespace; --one-file-system keeps anything behind one safe.
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

mkdir "$root"
note "a fresh Debian $PARUMONA_DEBIAN ($PARUMONA_CODENAME) system"
"$project/scripts/minbase_root.sh" "$PARUMONA_CODENAME" "$root"
cp "$deb" "$root/tmp/"

start_xvfb 800x600x24

# In the fresh system: the install, then the entry's command as nobody. The X server's socket is
# handed in with the system's /tmp; the game writes what it prints to $work/game.log.
inside=$(
    cat <<'INSIDE'
set -euo pipefail
root=$1 deb=$2 display=$3
mount --rbind "$root" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
# The packages this system of the same release has downloaded serve the fresh one too.
mount --bind /var/cache/apt/archives "$root/var/cache/apt/archives"
in_root() {
    chroot "$root" /usr/bin/env -i LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
in_root apt-get update -qq
in_root apt-get install -y -qq "/tmp/$deb" >/dev/null
entry=/usr/share/applications/net.parumona.Parumona.desktop
exec_line=$(sed -n 's/^Exec=//p' "$root$entry" | head -n1)
# Field codes go, as a desktop does before it runs the line; the line has no quoting.
exec_line=$(sed 's/ *%[a-zA-Z]//g' <<<"$exec_line")
echo "the entry runs: $exec_line"
home=/tmp/player runtime=/tmp/runtime-player  # the runtime folder, as a session gives one
mkdir -p "$root$home" "$root$runtime"
chown nobody:nogroup "$root$home" "$root$runtime"
chmod 700 "$root$runtime"
chroot --userspec=nobody:nogroup "$root" /usr/bin/env -i HOME="$home" DISPLAY="$display" \
    XDG_RUNTIME_DIR="$runtime" \
    LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
    sh -c "cd \"\$HOME\" && exec $exec_line" >>"$root/tmp/game.log" 2>&1 &
wait
INSIDE
)
note "apt-get install ./$(basename "$deb")"
unshare --mount --propagation private --pid --fork --kill-child bash -c "$inside" inside "$root" "$(basename "$deb")" \
    "$display" >"$work/inside.log" 2>&1 &
game_pid=$!

windows_named() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null || true; }
one_window() { [ "$(windows_named | wc -l)" -eq 1 ]; }
why() { cat "$work/inside.log" "$root/tmp/game.log" 2>/dev/null; }

# The install takes its time: the packages come from the archive.
wait_for 600 eval 'one_window || ended "$game_pid"' || fail "no window after ten minutes: $(why)"
one_window || fail "the install or the launch failed: $(why)"
grep -E '^the entry runs' "$work/inside.log" | sed 's/^/    /' || true
wid=$(windows_named)
geometry=$(xwininfo -id "$wid")
size="$(sed -n 's/^ *Width: //p' <<<"$geometry")x$(sed -n 's/^ *Height: //p' <<<"$geometry")"
[ "$size" = 360x360 ] || fail "a $size window appeared, not the game's (a message box?): $(why)"
shoot() { xwd -silent -id "$wid" >"$work/shot.xwd"; }
wait_for 30 eval 'shoot && "$frame_check" "$work/shot.xwd" >"$work/why" 2>&1 &&
    [ "$(cat "$work/why")" = "title 0 0 1 360x360" ]' ||
    fail "the window shows no title frame: $(cat "$work/why")"
note "title frame: $(cat "$work/why")"
[ "$(windows_named | wc -l)" -eq 1 ] || fail "a second window appeared beside the game's"
score=$root/tmp/player/.local/share/parumona/score.dat
cmp -s "$score" <(printf '0\r\n') || fail "score.dat is not 0: $(od -c "$score" 2>&1)"
[ ! -s "$root/tmp/game.log" ] || fail "the game printed: $(cat "$root/tmp/game.log")"

echo "package install test passed"
