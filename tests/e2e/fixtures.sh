# Playlists and movies written by the scenarios, and the card trace each movie
# frame must produce; sourced by run_scenario.sh after harness.sh.

declare -A FRAME_TRACE # "movie#frame" -> the card lines of that frame
declare -A FRAME_TOTAL # "movie" -> its number of frames
declare -A FRAME_ROWS  # "movie#frame" -> its rows, blank-separated (read_movie only)

# rows_for SEED: ROWS becomes 8 rows of 18 characters. Column c of rows 0..4
# spells (7c + 11*SEED) mod 32 bit by bit, so neighbouring columns and frames
# of other seeds send other words. Rows 5..7 are all lit: they must never
# reach the card.
rows_for() {
    local k c row
    ROWS=()
    for ((k = 0; k < 8; k++)); do
        row=
        for ((c = 1; c <= 18; c++)); do
            if ((k < 5)); then
                row+=$(( ((7 * c + 11 * $1) % 32 >> k) & 1 ))
            else
                row+=1
            fi
        done
        ROWS+=("$row")
    done
}

# FRAME_LINES becomes what the card gets for the frame in ROWS: per column the
# word of rows 0..4 (row k is bit k), the strobe up and down on channels 1 and
# 2, and the word 0. A column whose first five characters are not all digits
# fails before it writes anything, and nothing of the frame follows.
frame_lines() {
    local c k digit word
    FRAME_LINES=
    for ((c = 0; c < 18; c++)); do
        word=0
        for ((k = 0; k < 5; k++)); do
            digit=${ROWS[k]:c:1}
            [[ $digit == [0-9] ]] || return 0
            word=$((word + digit * (1 << k)))
        done
        FRAME_LINES+="word $word"$'\n'"analog 1 255"$'\n'"analog 2 255"$'\n'
        FRAME_LINES+="analog 1 0"$'\n'"analog 2 0"$'\n'"word 0"$'\n'
    done
}

# write_movie NAME FRAME...: the movie file NAME in the working folder. Each
# FRAME is DURATION:SEED, or DURATION:SEED:ROW:COLUMN:CHARACTER to put
# CHARACTER at COLUMN (from 1) of row ROW (from 0).
write_movie() {
    local name=$1 n=0 frame duration seed row column character k
    shift
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<blm width="18" height="8" bits="1" channels="1">'
        echo "  <header><title>$name</title><description>e2e</description><creator>e2e</creator>"
        echo '    <author>e2e</author><email>e2e@example.org</email><loop>1</loop><duration>100</duration></header>'
        for frame; do
            IFS=: read -r duration seed row column character <<<"$frame"
            rows_for "$seed"
            if [[ -n $row ]]; then
                ROWS[row]=${ROWS[row]:0:column-1}$character${ROWS[row]:column}
            fi
            frame_lines
            FRAME_TRACE[$name#$n]=$FRAME_LINES
            echo "  <frame duration=\"$duration\">"
            for ((k = 0; k < 8; k++)); do echo "    <row>${ROWS[k]}</row>"; done
            echo '  </frame>'
            n=$((n + 1))
        done
        echo '</blm>'
    } >"$WORK/$name"
    FRAME_TOTAL[$name]=$n
}

# read_movie NAME: FRAME_TRACE and FRAME_TOTAL of a movie that another
# program wrote into the working folder, one <row> per line, eight a frame.
read_movie() {
    local name=$1 n=0 row
    ROWS=()
    while IFS= read -r row; do
        ROWS+=("$row")
        ((${#ROWS[@]} == 8)) || continue
        frame_lines
        FRAME_TRACE[$name#$n]=$FRAME_LINES
        FRAME_ROWS[$name#$n]="${ROWS[*]}"
        n=$((n + 1))
        ROWS=()
    done < <(sed -n 's|^ *<row>\([01]*\)</row>$|\1|p' "$WORK/$name")
    FRAME_TOTAL[$name]=$n
}

# write_playlist MOVIE:REPLAY...: playlist.xml with one entry per argument.
# Written beside and renamed over, since the program re-reads it every second.
write_playlist() {
    local entry number=0
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<playlist>'
        echo '  <header><name>e2e</name><date/><replay/><shuffle/><repeat>0</repeat></header>'
        for entry; do
            number=$((number + 1))
            echo "  <ani><name>Entry $number</name><filename>${entry%:*}</filename>"
            echo "    <path>${entry%:*}</path><replay>${entry##*:}</replay></ani>"
        done
        echo '</playlist>'
    } >"$WORK/playlist.new"
    mv -f "$WORK/playlist.new" "$WORK/playlist.xml"
}

# The card library drops writes while no card is open, and the trace card
# records them so: a scenario playing with no card open sets this to "dropped ".
CARD_FATE=

# expect_frames MOVIE FRAME...: those frames' card lines come next, each after CARD_FATE.
expect_frames() {
    local movie=$1 n
    shift
    for n; do printf '%s' "${FRAME_TRACE[$movie#$n]}" | sed "s/^/$CARD_FATE/" >>"$EXPECTED"; done
}

# expect_plays MOVIE TIMES: the whole movie, TIMES times over.
expect_plays() {
    local t n
    for ((t = 0; t < $2; t++)); do
        for ((n = 0; n < FRAME_TOTAL[$1]; n++)); do expect_frames "$1" "$n"; done
    done
}

expect_line() { echo "$1" >>"$EXPECTED"; }

expected_lines() { wc -l <"$EXPECTED"; }
