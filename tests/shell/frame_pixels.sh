# Sourced by the real-window tests: reads screenshots of the 360 by 360 frame and tells the title
# and play frames apart from the pictures in assets/. The caller sets $work (a scratch folder)
# and fills the array SHOT with one "R G B" string per pixel, row by row, before each check;
# for wait_for_frame it defines shoot, which does that from a screenshot kept in $work/shot.rgb.

# Prints a raw picture of $2 bytes a pixel as one "R G B" (or "R G B A") line per pixel.
pixel_lines() {
    od -An -v -tu1 -w"$2" "$1" | awk '{ $1 = $1; print }'
}

# Reads a raw RGB picture $1 of 360 by 360 pixels into SHOT. Through a file: bash reads a pipe one
# byte at a time, which takes seconds for a frame.
read_shot() {
    pixel_lines "$1" 3 >"$work/pixels.txt" &&
        mapfile -t SHOT <"$work/pixels.txt" &&
        [ "${#SHOT[@]}" -eq $((360 * 360)) ]
}

pixel() { echo "${SHOT[$(($2 * 360 + $1))]}"; }  # of (x, y)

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
    cp "$work/shot.rgb" "$keep"
}

# Reads a sprite strip into the array named $1, four images to a row, with its masked pixels as
# the black behind them.
load_strip() {
    local -n strip=$1
    convert "$2" -depth 8 "rgba:$work/$1.rgba"
    pixel_lines "$work/$1.rgba" 4 | awk '{ if ($4 == 0) print "0 0 0"; else print $1, $2, $3 }' \
        >"$work/$1.txt"
    mapfile -t strip <"$work/$1.txt"
}

# Checks that the screenshot shows sprite $2 of strip $1 with its corner at (x, y), at the points
# of a grid (or at the rows given as eighth argument).
expect_sprite() {
    local -n strip=$1
    local index=$2 w=$3 h=$4 x=$5 y=$6 what=$7 rows=${8:-"5 $(($4 / 2)) $(($4 - 6))"}
    local sx=$(( (index % 4) * w )) sy=$(( (index / 4) * h )) dx dy
    for dx in 5 $((w / 4)) $((w / 2)) $((w * 3 / 4)) $((w - 6)); do
        for dy in $rows; do
            local want=${strip[$(( (sy + dy) * 4 * w + sx + dx ))]}
            local got=${SHOT[$(( (y + dy) * 360 + x + dx ))]}
            [ "$want" = "$got" ] || { echo "$what: ($((x + dx)), $((y + dy))) is $got, not $want"; return 1; }
        done
    done
}

# Number of white pixels in the rectangle (x, y, w, h).
white_count() {
    local x0=$1 y0=$2 w=$3 h=$4 x y n=0
    for ((y = y0; y < y0 + h; y++)); do
        for ((x = x0; x < x0 + w; x++)); do
            [ "${SHOT[$((y * 360 + x))]}" = "255 255 255" ] && n=$((n + 1))
        done
    done
    echo "$n"
}

# Length of the longest run of white pixels down column x, rows 0 to 323.
white_run_down() {
    local x=$1 y run=0 best=0
    for ((y = 0; y < 324; y++)); do
        if [ "${SHOT[$((y * 360 + x))]}" = "255 255 255" ]; then
            run=$((run + 1)); [ "$run" -gt "$best" ] && best=$run
        else
            run=0
        fi
    done
    echo "$best"
}

title_frame() {
    [ "$(pixel 0 0)" = "0 0 0" ] && [ "$(pixel 359 359)" = "0 0 0" ] &&
        expect_sprite IL1 4 36 36 162 162 "green vase" >/dev/null &&
        [ "$(white_count 113 72 140 36)" -gt 40 ] &&     # the title
        [ "$(white_count 48 252 270 36)" -gt 40 ] &&     # the notice
        [ "$(white_count 123 288 120 36)" -gt 20 ]       # 0=ﾀｲﾄﾙ
}

# The well's walls and floor and the side panel's labels, whatever is falling.
play_field() {
    local r c
    for ((r = 0; r < 9; r++)); do
        expect_sprite IL1 5 36 36 0 $((36 * r)) "left wall, row $r" || return 1
        expect_sprite IL1 5 36 36 252 $((36 * r)) "right wall, row $r" || return 1
    done
    expect_sprite IL1 6 36 36 0 324 "floor, left corner" || return 1
    for ((c = 1; c < 7; c++)); do
        expect_sprite IL1 7 36 36 $((36 * c)) 324 "floor, column $c" || return 1
    done
    expect_sprite IL1 8 36 36 252 324 "floor, right corner" || return 1
    expect_sprite IL2 0 72 36 288 0 "label NEXT" "5 18" || return 1
    expect_sprite IL2 1 72 36 288 180 "label LV" || return 1
    expect_sprite IL2 2 72 36 288 252 "label SCORE" || return 1
    expect_sprite IL2 4 72 36 288 324 "chain indicator, unlit" || return 1
}

# The column of the well (1 to 6) that holds the falling column, told by its white outline, 108
# pixels down both sides; fails unless exactly one column has it.
piece_column() {
    local c found=()
    for ((c = 1; c < 7; c++)); do
        [ "$(white_run_down $((36 * c)))" -ge 108 ] && [ "$(white_run_down $((36 * c + 35)))" -ge 108 ] &&
            found+=("$c")
    done
    [ "${#found[@]}" -eq 1 ] || { echo "falling column found in columns: ${found[*]:-none}"; return 1; }
    echo "${found[0]}"
}

# The play frame with the falling column in column $1 (3, where a new column appears, by default).
play_frame() {
    play_field || return 1
    local column
    column=$(piece_column) || { echo "$column"; return 1; }
    [ "$column" -eq "${1:-3}" ] || { echo "the falling column is in column $column, not ${1:-3}"; return 1; }
}

# The colours of the falling column in column 3, top to bottom, as sprite indices "a b c": found by
# its outline, each vase told by the middle of its sprite.
piece_colours() {
    local top=-1 y run=0
    for ((y = 0; y < 324; y++)); do
        if [ "${SHOT[$((y * 360 + 108))]}" = "255 255 255" ]; then
            run=$((run + 1))
            [ "$run" -eq 108 ] && top=$((y - 107))
        else
            run=0
        fi
    done
    [ "$top" -ge 0 ] || { echo "no falling column in column 3"; return 1; }
    local k colour colours=()
    for k in 0 1 2; do
        local got=${SHOT[$(( (top + 36 * k + 18) * 360 + 126 ))]}
        for colour in 1 2 3 4 none; do
            [ "$colour" = none ] && { echo "vase $k is $got, no vase colour"; return 1; }
            [ "${IL1[$(( (colour / 4 * 36 + 18) * 144 + colour % 4 * 36 + 18 ))]}" = "$got" ] && break
        done
        colours+=("$colour")
    done
    echo "${colours[*]}"
}
