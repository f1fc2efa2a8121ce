#!/usr/bin/env bash
# The session of a desktop test under a desktop's own compositor: as root it first runs again in a
# mount namespace of its own, where a /run/systemd left by a system without logind is hidden
# (GNOME Shell would die asking for it) and Xwayland gets its own /tmp/.X11-unix; then it makes an
# unprivileged user's private folder with copies of the game, the control window, the menu entry,
# the assets and the test program; gives the user a session bus and a bus standing in for the
# system's; and runs the test program as that user, which starts the compositor itself. Its exit
# status is the program's; 77 when the session cannot be made here. The logs stay in OUTPUT.
# Usage: desktop_session.sh DESKTOP OUTPUT PROGRAM [ARGUMENT...], DESKTOP one of sway, gnome-shell, kwin
# The caller sets PARUMONA_GAME, PARUMONA_CONTROL_WINDOW, PARUMONA_ASSETS, PARUMONA_DESKTOP_ENTRY
# and FRAME_CHECK (see tests/desktop/CMakeLists.txt), and CI as the run has it.
set -euo pipefail
export LC_ALL=C.UTF-8

# shellcheck source=test_steps.sh
source "$(dirname "$(readlink -f "$0")")/test_steps.sh"
skip() {
    echo "SKIPPED: $*"
    exit 77
}
[ "$#" -ge 3 ] || fail "usage: desktop_session.sh DESKTOP OUTPUT PROGRAM [ARGUMENT...]"
desktop=$1
output=$2
test_program=$(realpath "$3")
shift 3
app_id='net.parumona.Parumona'

# What each desktop's compositor needs, as the message names it.
case $desktop in
sway) compositor=sway tools=(sway swaybg wtype grim) ;;
gnome-shell) compositor="GNOME Shell" tools=(gnome-shell) ;;
kwin) compositor=KWin tools=(kwin_wayland Xvfb) ;;
*) fail "no session for the desktop $desktop" ;;
esac
for tool in "${tools[@]}" dbus-daemon setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup installs it)"
done

# --- a mount namespace of its own -------------------------------------------------------------
if [ "$(id -u)" -eq 0 ] && [ -z "${PARUMONA_OWN_MOUNTS:-}" ]; then
    command -v unshare >/dev/null || skip "unshare is missing: cannot hide /run/systemd"
    unshare -m true 2>/dev/null || skip "no mount namespace may be made here"
    PARUMONA_OWN_MOUNTS=1 exec unshare -m --propagation private "$0" "$desktop" "$output" \
        "$test_program" "$@"
fi

if [ -n "${PARUMONA_OWN_MOUNTS:-}" ]; then
    # Mounts made here end with the namespace, when the test ends.
    if [ -d /run/systemd/seats ] && [ ! -d /run/systemd/system ]; then
        mount -t tmpfs -o mode=0755 none /run/systemd || skip "cannot hide /run/systemd"
    fi
    mount -t tmpfs -o mode=1777 none /tmp/.X11-unix 2>/dev/null ||
        { mkdir -p -m 1777 /tmp/.X11-unix && mount -t tmpfs -o mode=1777 none /tmp/.X11-unix; } ||
        skip "cannot give Xwayland a /tmp/.X11-unix"
elif [ -d /run/systemd/seats ] && [ ! -d /run/systemd/system ]; then
    skip "/run/systemd/seats without logind, and not root to hide it: $compositor would die"
fi
[ "$(stat -c %a /tmp/.X11-unix 2>/dev/null)" = 1777 ] || skip "/tmp/.X11-unix is not mode 1777"

# --- the unprivileged user and its private folder -------------------------------------------
as_user_prefix=()
made_user=''
if [ "$(id -u)" -eq 0 ]; then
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
    "${as_user_prefix[@]}" true 2>/dev/null || skip "cannot switch to user $user"
fi
uid=$("${as_user_prefix[@]}" id -u)

rm -rf "$output"
mkdir -p "$output"
work=$(mktemp -d)
home="$work/user"
rt="$home/runtime"
pids=()
test_pid=''

cleanup() {
    local pid
    # The program and the compositor it started, should the test be stopped half-way.
    [ -z "$test_pid" ] || kill -- -"$test_pid" 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # A compositor that hangs does not end on TERM: it gets ten seconds, then KILL.
    all_ended() {
        local pid
        for pid in "${pids[@]}"; do ended "$pid" || return 1; done
    }
    wait_for 10 all_ended || for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    cp "$work"/*.log "$output/" 2>/dev/null || true
    rm -rf "$work"
    [ -z "$made_user" ] || userdel "$made_user" 2>/dev/null || true
}
trap cleanup EXIT

chmod 0711 "$work"
mkdir -p "$rt" "$home/bin" "$home/tmp" "$home/.local/share/applications"
cp "$PARUMONA_GAME" "$home/bin/parumona"
cp "$PARUMONA_CONTROL_WINDOW" "$home/bin/control_window"
cp "$FRAME_CHECK" "$home/bin/frame_check"
cp "$test_program" "$home/bin/desktop_test"
cp -r "$PARUMONA_ASSETS" "$home/assets"
# What slows the game's Wayland event threads down in sway's last exit loop.
wake_delay=''
if [ -n "${PARUMONA_WAKE_DELAY_LIBRARY:-}" ]; then
    cp "$PARUMONA_WAKE_DELAY_LIBRARY" "$home/bin/wake_delay.so"
    wake_delay=$home/bin/wake_delay.so
fi
# The entry as installed, its program where this user has it.
sed "s|^Exec=.*|Exec=$home/bin/parumona|" "$PARUMONA_DESKTOP_ENTRY" \
    >"$home/.local/share/applications/$app_id.desktop"
chmod 0700 "$home" "$rt"
[ -z "${as_user_prefix[*]}" ] || chown -R "$uid:$(id -g "$user")" "$home"

# The session bus, and a bus of the same kind standing in for the system's: GNOME Shell gives up
# when it finds no system bus at all (the services it asks there are simply not found).
bus_address="unix:path=$home/session-bus"
system_bus_address="unix:path=$home/system-bus"
base_env=(HOME="$home" PATH="$PATH" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$rt"
          DBUS_SESSION_BUS_ADDRESS="$bus_address" DBUS_SYSTEM_BUS_ADDRESS="$system_bus_address"
          GSETTINGS_BACKEND=memory TMPDIR="$home/tmp" CI="${CI:-}")

# Starts a command as the user in the background, in folder $1 with output to $2; its pid (the
# command's own) goes to spawned_pid.
spawn() {
    local dir=$1 log=$2
    shift 2
    (cd "$dir" && exec "${as_user_prefix[@]}" env -i "${base_env[@]}" "$@") \
        >>"$log" 2>&1 </dev/null &
    spawned_pid=$!
}

# --- the buses -----------------------------------------------------------------------------
# The buses start nothing on demand: the compositors find no accessibility bus, whose registry
# can block GNOME Shell at start-up for over a minute (its first calls go unanswered), nor the
# helpers of a full session that a headless compositor does without.
for bus in session system; do
    cat >"$home/$bus-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$home/$bus-bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    spawn "$home" "$work/dbus-$bus.log" dbus-daemon --config-file="$home/$bus-bus.conf" --nofork \
        --nopidfile
    pids+=("$spawned_pid")
    wait_for 10 test -S "$home/$bus-bus" || fail "dbus-daemon did not start: $(cat "$work/dbus-$bus.log")"
done

# --- the test program, as the user -------------------------------------------------------------
note "$compositor's session: user $("${as_user_prefix[@]}" id -un), buses in $home"
(cd "$home" && exec setsid "${as_user_prefix[@]}" env -i "${base_env[@]}" \
    PARUMONA_GAME="$home/bin/parumona" PARUMONA_CONTROL_WINDOW="$home/bin/control_window" \
    PARUMONA_ASSETS="$home/assets" FRAME_CHECK="$home/bin/frame_check" \
    PARUMONA_DESKTOP_ENTRY="$home/.local/share/applications/$app_id.desktop" \
    PARUMONA_WAKE_DELAY_LIBRARY="$wake_delay" PARUMONA_EXIT_STARTS="${PARUMONA_EXIT_STARTS:-}" \
    "$home/bin/desktop_test" "$@") </dev/null &
test_pid=$!
status=0
wait "$test_pid" || status=$?
test_pid=''
exit "$status"
