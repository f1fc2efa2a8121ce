#!/usr/bin/env bash
# Checks the desktop launcher's choice of folder and its "score.dat", with a stand-in for the
# game beside it that writes down where it was started.
# Usage: launcher_test.sh LAUNCHER
set -euo pipefail
export LC_ALL=C.UTF-8

# As root the test runs in a mount namespace of its own, so that the file systems it mounts
# (a full disk, a stand-in for root's home folder) are seen by nobody else and go with it.
if [ "$(id -u)" = 0 ] && [ -z "${LAUNCHER_TEST_NAMESPACE:-}" ] && unshare -m true 2>/dev/null; then
    LAUNCHER_TEST_NAMESPACE=1 exec unshare -m --propagation private "$0" "$@"
fi

work=$(mktemp -d)
mounts=()
cleanup() {
    local m
    mount -o remount,bind,rw / 2>/dev/null || :
    cd /
    for m in "${mounts[@]}"; do umount "$m" || :; done
    rm -rf "$work"
}
trap cleanup EXIT
home=$work/home
mkdir "$work/bin"
cp "$1" "$work/bin/parumona-launcher"
cat >"$work/bin/parumona" <<'GAME'
#!/bin/sh
{ echo "folder=$PWD"; echo "parent=$PPID"; } >"$REPORT"
GAME
chmod +x "$work/bin/parumona-launcher" "$work/bin/parumona"
ln -s "$work/bin/parumona-launcher" "$work/elsewhere"

failures=0
fail() {
    echo "FAIL ($case): $*" >&2
    failures=$((failures + 1))
}

# A part that cannot run here is skipped, saying why; under CI=true, where every part must run,
# that fails the test.
skip_part() {
    if [ "${CI:-}" = true ]; then
        fail "cannot be skipped under CI=true: $*"
    else
        echo "SKIPPED $*"
    fi
}

fresh_home() {
    rm -rf "$home"
    mkdir "$home"
}

# Runs the launcher (or the name given as $2) from the folder $start (the home folder, as a desktop
# does, unless set) with the XDG_DATA_HOME given as $1 ("-" for none); sets $folder to where the
# game ran and leaves the launcher's errors in $work/errors.
launch() {
    rm -f "$work/report"
    local xdg=()
    [ "$1" = - ] || xdg=("XDG_DATA_HOME=$1")
    (cd "${start:-$home}" && exec env -i HOME="$home" PATH=/usr/bin:/bin REPORT="$work/report" \
        "${xdg[@]}" "${2:-$work/bin/parumona-launcher}") 2>"$work/errors" ||
        fail "exit code $?: $(cat "$work/errors")"
    folder=$(sed -n 's/^folder=//p' "$work/report" 2>/dev/null) || fail "the game was not started"
}

no_complaint() {
    [ ! -s "$work/errors" ] || fail "the launcher complained: $(cat "$work/errors")"
}

expect_new_score() {
    [ "$folder" = "$1" ] || fail "the game ran in '$folder', not $1"
    cmp -s "$1/score.dat" <(printf '0\r\n') ||
        fail "score.dat in $1 is not 0: $(od -c "$1/score.dat" 2>&1)"
    no_complaint
}

case='no XDG_DATA_HOME'
fresh_home
launch -
expect_new_score "$home/.local/share/parumona"
# The game takes the launcher's place, so that signals and docks reach the game itself.
[ "$(sed -n 's/^parent=//p' "$work/report")" = $$ ] || fail "the launcher did not exec the game"

case='an absolute XDG_DATA_HOME'
fresh_home
launch "$home/data"
expect_new_score "$home/data/parumona"

# A relative or empty value names no data folder; the default is used instead.
for xdg in relative/data ''; do
    case="XDG_DATA_HOME='$xdg'"
    fresh_home
    launch "$xdg"
    expect_new_score "$home/.local/share/parumona"
done

case='started through a symbolic link'
fresh_home
launch - "$work/elsewhere"
expect_new_score "$home/.local/share/parumona"

case='an existing score.dat'
fresh_home
mkdir -p "$home/.local/share/parumona"
printf '77\nkeep' >"$home/.local/share/parumona/score.dat"
launch -
[ "$folder" = "$home/.local/share/parumona" ] || fail "the game ran in '$folder'"
cmp -s "$home/.local/share/parumona/score.dat" <(printf '77\nkeep') ||
    fail "score.dat changed: $(od -c "$home/.local/share/parumona/score.dat")"
no_complaint

case='score.dat a link to nothing'
fresh_home
mkdir -p "$home/.local/share/parumona"
ln -s "$work/target" "$home/.local/share/parumona/score.dat"
launch -
[ ! -e "$work/target" ] || fail "the link was followed and its target made"
[ -L "$home/.local/share/parumona/score.dat" ] || fail "the link was replaced"
no_complaint

case='two launches at the same moment'
for pair in 1 2 3 4 5; do
    fresh_home
    for which in 1 2; do
        (cd "$home" && exec env -i HOME="$home" PATH=/usr/bin:/bin REPORT="$work/report$which" \
            "$work/bin/parumona-launcher") 2>"$work/errors$which" &
    done
    wait
    cat "$work/errors1" "$work/errors2" >"$work/errors"
    folder=$home/.local/share/parumona
    expect_new_score "$folder"
    [ "$(ls -A "$folder")" = score.dat ] || fail "beside score.dat: $(ls -A "$folder")"
done

case='a data folder that cannot be made'
# A plain file where the folder's parent should be stops mkdir, even for root.
fresh_home
touch "$work/blocker"
start=$work launch "$work/blocker"
[ "$folder" = "$home" ] || fail "the game ran in '$folder', not in the home folder"
grep -q "cannot use $work/blocker/parumona" "$work/errors" ||
    fail "no word of the folder: $(cat "$work/errors")"
grep -q 'Not a directory' "$work/errors" || fail "no reason given: $(cat "$work/errors")"
[ -z "$(ls -A "$home")" ] || fail "files made in the home folder: $(ls -A "$home")"

# Mounts a tmpfs with options at $2 (made if needed), or says why not and fails.
mount_tmpfs() {
    mkdir -p "$2"
    mount -t tmpfs -o "$1" tmpfs "$2" 2>"$work/mount-errors" || return 1
    mounts=("$2" "${mounts[@]}")
}

unmount_last() {
    umount "${mounts[0]}"
    mounts=("${mounts[@]:1}")
}

# The launcher's file on a full disk: nothing is left of it, it says why, the game starts in the
# home folder, and once there is room again the next launch makes the file.
if [ -z "${LAUNCHER_TEST_NAMESPACE:-}" ]; then
    skip_part "the full-disk cases and HOME unset as root (they need root and a mount namespace)"
else
    disk=$work/disk
    for full in blocks inodes; do
        case="a disk without free $full"
        fresh_home
        if ! mount_tmpfs size=8k,nr_inodes=16 "$disk"; then
            skip_part "($case): mounting a tmpfs was refused: $(cat "$work/mount-errors")"
            break
        fi
        mkdir "$disk/parumona"
        if [ "$full" = blocks ]; then
            dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null || :
        else
            for n in $(seq 20); do : 2>/dev/null >"$disk/filler$n" || break; done
        fi
        launch "$disk"
        [ "$folder" = "$home" ] || fail "the game ran in '$folder', not in the home folder"
        grep -q "cannot make score.dat in $disk/parumona" "$work/errors" ||
            fail "no word of score.dat: $(cat "$work/errors")"
        [ -z "$(ls -A "$disk/parumona")" ] || fail "left in the data folder: $(ls -A "$disk/parumona")"
        [ -z "$(ls -A "$home")" ] || fail "files made in the home folder: $(ls -A "$home")"
        rm -f "$disk"/filler*
        launch "$disk"
        expect_new_score "$disk/parumona"
        [ "$(ls -A "$disk/parumona")" = score.dat ] || fail "beside score.dat: $(ls -A "$disk/parumona")"
        unmount_last
    done
fi

# Without HOME the home folder comes from the password database: root's gets the data folder
# (a tmpfs stands in for it here), and a user whose home folder is missing gets none made, nor
# anything at "/".
# Runs the launcher from the current folder, with no environment but PATH, through the command
# prefix given (if any); the game's report and the launcher's errors go to the current folder.
without_home() {
    rm -f report errors
    "$@" env -i PATH=/usr/bin:/bin REPORT="$PWD/report" "$work/bin/parumona-launcher" \
        2>errors || fail "exit code $?: $(cat errors)"
    folder=$(sed -n 's/^folder=//p' report 2>/dev/null) || fail "the game was not started"
}
root_entries=$(ls -A /)
if [ -n "${LAUNCHER_TEST_NAMESPACE:-}" ]; then
    case='HOME unset, as root'
    # "/" is read-only for this case, so that a launcher that gets it wrong cannot write there;
    # the launcher's report, and root's home folder, are tmpfs.
    root_home=$(getent passwd 0 | cut -d: -f6)
    if mount_tmpfs size=1m "$work/scratch" && mount_tmpfs size=1m "$root_home" &&
        mount -o remount,bind,ro / 2>"$work/scratch/mount-errors"; then
        cd "$work/scratch"
        without_home
        mount -o remount,bind,rw /
        cp errors "$work/errors"
        expect_new_score "$root_home/.local/share/parumona"
        unmount_last
        cd "$work"
        unmount_last
    else
        cat "$work/scratch/mount-errors" >>"$work/mount-errors" 2>/dev/null || :
        skip_part "($case): mounting a tmpfs was refused: $(cat "$work/mount-errors")"
    fi

    case='HOME unset, as nobody'
    nobody_home=$(getent passwd nobody | cut -d: -f6)
    if [ -z "$nobody_home" ] || [ -e "$nobody_home" ]; then
        skip_part "($case): the user nobody is missing or has a home folder ($nobody_home)"
    else
        chmod 755 "$work"
        mkdir -m 777 "$work/nobody"
        cd "$work/nobody"
        without_home setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups
        cp errors "$work/errors"
        [ "$folder" = "$work/nobody" ] || fail "the game ran in '$folder', not where it was started"
        [ ! -e "$nobody_home" ] || fail "the missing home folder $nobody_home was made"
        grep -q "no home folder" "$work/errors" || fail "no word of the home folder: $(cat "$work/errors")"
    fi
    [ "$(ls -A /)" = "$root_entries" ] || fail "made at /: $(diff <(echo "$root_entries") <(ls -A /))"
fi

[ "$failures" -eq 0 ] || exit 1
echo "launcher test passed"
