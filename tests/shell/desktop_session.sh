#!/usr/bin/env bash
# Sourced by the tests under a desktop's own compositor (GNOME Shell, KWin): as root it first runs
# the test again in a mount namespace of its own, where a /run/systemd left by a system without
# logind is hidden (GNOME Shell would die asking for it) and Xwayland gets its own /tmp/.X11-unix;
# then it makes an unprivileged user's private folder with copies of the game, its launcher, its
# menu entry and the desktop driver (desktop_driver.cpp); gives the user a session bus and a bus
# standing in for the system's; and defines spawn and as_user, which run commands as that user,
# and drive, which sends the driver a command (once start_driver has started it).
# The caller sets program, launcher, entry, driver, output and compositor (its name, for messages),
# defines skip, and sources test_steps.sh first.

# Run as a program, "desktop_session.sh sway OUTPUT DESKTOP_TEST ARGUMENTS...", it runs the
# desktop tests of sway (which start sway themselves) as the unprivileged user, since sway refuses
# root, keeping the session's logs in OUTPUT; as any other user it runs them at once. The tests find what they run through PARUMONA_GAME and
# the other names that tests/desktop/CMakeLists.txt sets.
if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = sway ]; then
    set -euo pipefail
    [ "$(id -u)" -eq 0 ] || exec "${@:3}"
    # shellcheck source=test_steps.sh
    source "$(dirname "$0")/test_steps.sh"
    skip() {
        echo "SKIPPED: $*"
        exit 77
    }
    compositor=sway
    app_id=net.parumona.Parumona
    program=$PARUMONA_GAME
    launcher=$(dirname "$0")/../../shell/parumona-launcher
    entry=$PARUMONA_DESKTOP_ENTRY
    output=$2
    driver=$3
fi

# --- a mount namespace of its own -------------------------------------------------------------
if [ "$(id -u)" -eq 0 ] && [ -z "${PARUMONA_OWN_MOUNTS:-}" ]; then
    command -v unshare >/dev/null || skip "unshare is missing: cannot hide /run/systemd"
    unshare -m true 2>/dev/null || skip "no mount namespace may be made here"
    PARUMONA_OWN_MOUNTS=1 exec unshare -m --propagation private "$0" "$@"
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
game_pid=''
driver_pid=''

cleanup() {
    local pid
    [ -z "$game_pid" ] || kill -9 "$game_pid" 2>/dev/null || true
    [ -z "$driver_pid" ] || kill "$driver_pid" 2>/dev/null || true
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
mkdir -p "$rt" "$home/bin" "$home/.local/share/applications"
cp "$program" "$home/bin/parumona"
cp "$launcher" "$home/bin/parumona-launcher"
cp "$driver" "$home/bin/desktop_driver"
# The entry as installed, its launcher where this user has it.
sed "s|^Exec=.*|Exec=$home/bin/parumona-launcher|" "$entry" \
    >"$home/.local/share/applications/$app_id.desktop"
chmod 0700 "$home" "$rt"
[ -z "${as_user_prefix[*]}" ] || chown -R "$uid:$(id -g "$user")" "$home"
startup_wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")

# The session bus, and a bus of the same kind standing in for the system's: GNOME Shell gives up
# when it finds no system bus at all (the services it asks there are simply not found).
bus_address="unix:path=$home/session-bus"
system_bus_address="unix:path=$home/system-bus"
base_env=(HOME="$home" PATH="$PATH" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$rt"
          DBUS_SESSION_BUS_ADDRESS="$bus_address" DBUS_SYSTEM_BUS_ADDRESS="$system_bus_address"
          GSETTINGS_BACKEND=memory)
desktop_env=()  # what the session gives its programs, once the compositor runs

ok() { echo "[${SECONDS}s] ok: $*"; }
now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }

# Starts a command as the user in the background, in folder $1 with output to $2; its pid (the
# command's own) goes to spawned_pid.
spawn() {
    local dir=$1 log=$2
    shift 2
    (cd "$dir" && exec "${as_user_prefix[@]}" env -i "${base_env[@]}" "${desktop_env[@]}" "$@") \
        >>"$log" 2>&1 </dev/null &
    spawned_pid=$!
}
as_user() { "${as_user_prefix[@]}" env -i "${base_env[@]}" "${desktop_env[@]}" "$@"; }

# --- the buses and the driver -----------------------------------------------------------------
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

# Starts the driver on the session bus, with the desktop's environment as it is by then.
start_driver() {
    mkfifo "$work/to-driver" "$work/from-driver"
    (cd "$home" && exec "${as_user_prefix[@]}" env -i "${base_env[@]}" "${desktop_env[@]}" \
        "$home/bin/desktop_driver") <"$work/to-driver" >"$work/from-driver" 2>"$work/driver.log" &
    driver_pid=$!
    exec 7>"$work/to-driver" 8<"$work/from-driver"
}
# Sends the driver a command; the lines it finds go to the array reply; fails on an error, with
# the reason in $work/why.
drive() {
    local line
    echo "$*" >&7
    reply=()
    while read -r -t 30 line <&8; do
        case $line in
        ok) return 0 ;;
        error:*) echo "$*: $line" >"$work/why"; return 1 ;;
        *) reply+=("$line") ;;
        esac
    done
    echo "$*: no answer from the driver" >"$work/why"
    return 1
}

# --- the desktop tests of sway, as the user ----------------------------------------------------
if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "$compositor" = sway ]; then
    cp "$PARUMONA_CONTROL_WINDOW" "$home/bin/control_window"
    cp "$FRAME_CHECK" "$home/bin/frame_check"
    cp "$PARUMONA_WAKE_DELAY_LIBRARY" "$home/bin/wake_delay.so"
    cp "$entry" "$home/entry.desktop"
    cp -r "$PARUMONA_ASSETS" "$home/assets"
    [ -z "${as_user_prefix[*]}" ] || chown -R "$uid:$(id -g "$user")" "$home"
    tested=0
    (cd "$home" && as_user CI="${CI:-}" PARUMONA_EXIT_STARTS="${PARUMONA_EXIT_STARTS:-}" \
        PARUMONA_GAME="$home/bin/parumona" PARUMONA_CONTROL_WINDOW="$home/bin/control_window" \
        FRAME_CHECK="$home/bin/frame_check" PARUMONA_WAKE_DELAY_LIBRARY="$home/bin/wake_delay.so" \
        PARUMONA_ASSETS="$home/assets" PARUMONA_DESKTOP_ENTRY="$home/entry.desktop" \
        "$home/bin/desktop_driver" "${@:4}") || tested=$?
    exit "$tested"
fi
