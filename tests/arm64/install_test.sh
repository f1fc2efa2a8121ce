#!/usr/bin/env bash
# Installs the arm64 package DEB as an arm64 player of release CODENAME would, `apt-get install
# --no-install-recommends ./parumona_…_arm64.deb` in a fresh minimal arm64 system of that release
# (its Depends from the archive; the system's programs run through qemu), and starts the
# installed desktop entry's command there as an ordinary user with a fresh home folder, on an
# Xvfb of this machine: the title frame must appear with no message box, and score.dat must hold
# 0. The screenshot is kept in OUT (arm64-title-CODENAME.xwd) with what the frame checker said.
# Needs root (chroot); the fresh system's mounts live in a mount namespace of this test's own.
# Usage: tests/arm64/install_test.sh CODENAME DEB FRAME_CHECK OUT
set -euo pipefail
export LC_ALL=C.UTF-8

codename=${1:?usage: install_test.sh CODENAME DEB FRAME_CHECK OUT}
deb=$(realpath "${2:?usage: install_test.sh CODENAME DEB FRAME_CHECK OUT}")
frame_check=$(realpath "${3:?usage: install_test.sh CODENAME DEB FRAME_CHECK OUT}")
out=${4:?usage: install_test.sh CODENAME DEB FRAME_CHECK OUT}
project=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../shell/test_steps.sh
source "$project/tests/shell/test_steps.sh"

[ "$(id -u)" -eq 0 ] || fail "installing into a fresh system needs root"
for tool in unshare chroot Xvfb xdotool xwininfo xwd; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
mkdir -p "$out"
out=$(realpath "$out")

caption='ぱるもな'
work=$(mktemp -d /var/tmp/parumona-arm64-install.XXXXXX)
root=$work/root
xvfb_pid=''
inside_pid=''

cleanup() {
    # Killing the namespace's parent kills everything in it (--kill-child, its own process ids).
    [ -z "$inside_pid" ] || kill -KILL "$inside_pid" 2>/dev/null || true
    local pid
    for pid in $inside_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    # The mounts went with the namespace; --one-file-system keeps anything behind one safe.
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

mkdir "$root"
note "a fresh arm64 $codename system"
"$project/scripts/minbase_root.sh" "$codename" "$root" arm64
cp "$deb" "$root/tmp/"
# dpkg runs under qemu here: a system thrown away after the test needs no sync after every file.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/parumona-unsafe-io"
# The packages downloaded for the arm64 systems of a release are kept for the next one, where the
# cache may be written (not inside a fresh system of run_in_release.sh, whose cache is read-only).
archives=${PARUMONA_ROOT_CACHE:-/var/cache/parumona}/apt-$codename-arm64
mkdir -p "$archives" 2>/dev/null || archives=''

start_xvfb 800x600x24

# In the fresh system: the install, then the entry's command as nobody. The X server's socket is
# handed in; the game writes what it prints to the system's /tmp/game.log.
inside=$(
    cat <<'INSIDE'
set -euo pipefail
root=$1 deb=$2 display=$3 archives=$4 project=$5
mount --rbind "$root" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
source "$project/scripts/kept_packages.sh"
[ -z "$archives" ] || mount_kept_packages "$root" "$archives"
in_root() {
    chroot "$root" /usr/bin/env -i LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
in_root apt-get update -qq
# What it depends on, and nothing it only recommends: dpkg is slow under emulation.
in_root apt-get install -y -qq --no-install-recommends "/tmp/$deb" >/dev/null
echo "installed: $(in_root dpkg-query -W -f='${Package} ${Version} ${Architecture}' parumona)"
[ -z "$archives" ] || keep_downloaded_packages "$root" "$archives"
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
unshare --mount --propagation private --pid --fork --kill-child bash -c "$inside" inside "$root" \
    "$(basename "$deb")" "$display" "$archives" "$project" >"$work/inside.log" 2>&1 &
inside_pid=$!

windows_named() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null || true; }
one_window() { [ "$(windows_named | wc -l)" -eq 1 ]; }
why() { cat "$work/inside.log" "$root/tmp/game.log" 2>/dev/null; }

# The install takes its time: the packages come from the archive and dpkg runs under qemu.
wait_for 1200 eval 'one_window || ended "$inside_pid"' || fail "no window after twenty minutes: $(why)"
one_window || fail "the install or the launch failed: $(why)"
grep -E '^(installed|the entry runs)' "$work/inside.log" | sed 's/^/    /' || true
wid=$(windows_named)
geometry=$(xwininfo -id "$wid")
size="$(sed -n 's/^ *Width: //p' <<<"$geometry")x$(sed -n 's/^ *Height: //p' <<<"$geometry")"
[ "$size" = 360x360 ] || fail "a $size window appeared, not the game's (a message box?): $(why)"
shot=$out/arm64-title-$codename.xwd
shoot() { xwd -silent -id "$wid" >"$shot"; }
wait_for 60 eval 'shoot && "$frame_check" "$shot" >"$work/why" 2>&1 &&
    [ "$(cat "$work/why")" = "title 0 0 1 360x360" ]' ||
    fail "the window shows no title frame: $(cat "$work/why")"
cp "$work/why" "$out/arm64-title-$codename.txt"
note "frame_check $(basename "$shot"): $(cat "$work/why")"
[ "$(windows_named | wc -l)" -eq 1 ] || fail "a second window appeared beside the game's"
score=$root/tmp/player/.local/share/parumona/score.dat
cmp -s "$score" <(printf '0\r\n') || fail "score.dat is not 0: $(od -c "$score" 2>&1)"
[ ! -s "$root/tmp/game.log" ] || fail "the game printed: $(cat "$root/tmp/game.log")"
echo "arm64 install test passed ($codename)"
