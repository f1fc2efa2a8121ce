# Sourced by the real-window tests: reads screenshots with frame_check ($frame_check), which draws
# the game's frames with the game's own renderer and says which one a screenshot shows, where and
# at what scale ("title 0 0 1 360x360", "play 0 0 1 360x360 column=3 ... well=empty", "none: why").
# The caller sets $work (a scratch folder) and, for wait_for_frame, defines shoot, which writes a
# screenshot of the frame to $work/shot.

# frame_check's reading of the screenshot $1 ($work/shot by default) into $reading; fails when it
# sees none of the game's frames.
read_frame() {
    reading=$("$frame_check" "${1:-$work/shot}" 2>"$work/frame_check.err") && return 0
    [ -n "$reading" ] || reading="frame_check failed: $(cat "$work/frame_check.err")"
    return 1
}

# The value of the field $1 in $reading.
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$reading"; }

# Waits until a screenshot passes the check $1 (with the arguments after $2) and keeps it as $2;
# the last failure is in $work/why.
wait_for_frame() {
    local check=$1 keep=$2
    shift 2
    local deadline=$((SECONDS + 30)) tries=1
    until shoot && "$check" "$@" >"$work/why" 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        tries=$((tries + 1))
        sleep 0.2
    done
    [ "$tries" -eq 1 ] || note "$check passed at try $tries; before: $(cat "$work/why")"
    cp "$work/shot" "$keep"
}

# The title frame, where $1 says ("X Y SCALE WxH"; by default the whole 360 by 360 screenshot).
title_frame() {
    local want="title ${1:-0 0 1 360x360}"
    read_frame && [ "$reading" = "$want" ] || { echo "not $want: $reading"; return 1; }
}

# The play frame of a game's start: the walls, the floor and the panel, the chain indicator unlit,
# and the falling column in column $1 (3, where a new column appears, by default); placed as $2
# says (as for title_frame).
play_frame() {
    local column=${1:-3} want="play ${2:-0 0 1 360x360} "
    read_frame && [[ $reading == "$want"* ]] || { echo "not $want...: $reading"; return 1; }
    [ "$(field chain)" = unlit ] || { echo "the chain indicator is not unlit: $reading"; return 1; }
    [ "$(field column)" = "$column" ] ||
        { echo "the falling column is in column $(field column), not $column: $reading"; return 1; }
}

# The colours of the falling column, top to bottom, as "a b c".
piece_colours() { field piece | tr ',' ' '; }

# The well of a first game once its first column, of the colours "a b c", has landed in column 3.
landed_in_column_3() {
    local a b c
    read -r a b c <<<"$1"
    echo "....../....../....../....../....../....../..$a.../..$b.../..$c..."
}

# "b c a" for "a b c": the column's colours after one turn.
turned() {
    local a b c
    read -r a b c <<<"$1"
    echo "$b $c $a"
}

# Whether a new screenshot shows one turn of the falling column $1 (next column $2, well $3 before
# the key): still falling, turned, in the well as it was; or, in a fresh game, landed in column 3
# turned, or landed as it was with the press gone to the next column. (Landing leaves a column of
# two or three colours as it is.)
turned_once() {
    local piece=$1 next=$2 well=$3
    shoot && play_frame >/dev/null || return 1
    local now
    now=$(field well)
    [ "$now" = "$well" ] && [ "$(piece_colours)" = "$(turned "$piece")" ] && return 0
    [ "$well" = empty ] || return 1
    [ "$now" = "$(landed_in_column_3 "$(turned "$piece")")" ] && return 0
    [ "$now" = "$(landed_in_column_3 "$piece")" ] && [ "$(piece_colours)" = "$(turned "$next")" ]
}

# What a failed turned_once saw.
column_seen() { echo "falling $(piece_colours), next $(field next | tr ',' ' '), well $(field well)"; }
