#!/usr/bin/env bash
# Checks the desktop launcher's choice of folder and its "score.dat", with a stand-in for the
# game beside it that writes down where it was started.
# Usage: launcher_test.sh LAUNCHER
set -euo pipefail
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

[ "$failures" -eq 0 ] || exit 1
echo "launcher test passed"
