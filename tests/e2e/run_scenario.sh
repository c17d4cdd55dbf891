#!/usr/bin/env bash
# One real-window scenario:
#   run_scenario.sh NAME PROGRAM CARD-LIBRARY CLOSE-REQUEST ARTIFACT-FOLDER
# Clicks go to the controls' design positions in Form1's client area (group box
# position + control position + half the size), so a control out of place makes
# its scenario fail.
set -euo pipefail

SCENARIO=$1
PROGRAM=$2
CARD=$3
CLOSER=$4
ART=$5
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
source "$HERE/harness.sh"
# shellcheck source=fixtures.sh
source "$HERE/fixtures.sh"
# shellcheck source=remote.sh
source "$HERE/remote.sh"

# Areas of Form1 checked in screenshots, inside the controls' borders.
MEMO1_AREA=(227 35 170 40)  # first lines of the movie information
MEMO2_AREA=(19 291 150 30)  # first lines of the playlist listing
EDIT1_AREA=(227 235 150 15) # row 0 of the frame shown
LABEL1_AREA=(16 240 175 14) # card status text

scenario_startup_window() {
    write_movie first.xml 5:1
    write_playlist first.xml:0
    start_program
    wait_for_form
    [[ "$WIN_X,$WIN_Y ${WIN_W}x$WIN_H" == "195,127 665x495" ]] ||
        fail "Form1 at $WIN_X,$WIN_Y size ${WIN_W}x$WIN_H, designed at 195,127 size 665x495"
    local geometry
    geometry=$(xdotool getwindowgeometry "$WIN")
    { grep -q 'Position: 195,127 ' <<<"$geometry" && grep -q 'Geometry: 665x495' <<<"$geometry"; } ||
        fail "xdotool sees Form1 as: $geometry"

    poll 30 "playlist listing in Memo2" shot_has_ink startup "${MEMO2_AREA[@]}"
    ! has_ink "${EDIT1_AREA[@]}" || fail "a frame row is shown before anything played"
    local before=$SHOT

    connect_card
    poll 30 "change of the card status text" shot_differs connected "${LABEL1_AREA[@]}" "$before"

    # The first refresh tick, about a second after start, lists the first movie.
    poll 30 "movie information in Memo1" shot_has_ink first-tick "${MEMO1_AREA[@]}"

    close_request "$WIN"
    expect_exit 0
    check_trace
}

scenario_broken_playlist() {
    printf '<?xml version="1.0"?>\n<playlist>\n  <header><name>broken</name></header>\n' >"$WORK/playlist.xml"
    start_program
    wait_for_window Anwendungsfehler
    local box=$FOUND
    shot startup-failure
    window_gone Form1 || fail "Form1 is shown although playlist.xml is not well-formed"
    grep -q '^Exception .* in Modul Project1 bei ' "$ART/program.log" ||
        fail "no start-up failure text on standard error (see $ART/program.log)"
    dismiss_box "$box" Anwendungsfehler
    expect_exit 1
    check_trace
}

scenario_play_playlist() {
    write_movie a.xml 3:1 4:2
    write_movie b.xml 2:3
    write_movie c.xml 5:4 3:5
    write_playlist a.xml:1 b.xml:0 c.xml:2
    # No card answers, and playback still goes out to the library, which drops it.
    export E2E_CARD_REFUSES=1
    CARD_FATE="dropped "
    start_program
    wait_for_form
    connect_card
    click_play_playlist
    expect_plays a.xml 2
    expect_plays b.xml 1
    expect_plays c.xml 3
    wait_for_trace "$(expected_lines)"
    close_request "$WIN"
    expect_exit 0
    check_trace
}

scenario_connect_addresses() {
    write_movie first.xml 5:1
    write_playlist first.xml:0
    start_program
    wait_for_form
    click_connect
    # Button3 spans 16..184 x 200..232: just inside its corners counts, just
    # outside its edges does not.
    click 18 202
    click 182 230
    click 13 216
    click 100 197
    click 187 216
    click 100 235
    click_sk5_box
    click_connect
    expect_line "open 0"
    expect_line "open 0"
    expect_line "open 0"
    expect_line "open 1"
    poll 60 "connect at address 1" trace_has "open 1"
    check_trace

    click_sk5_box
    click_sk6_box
    click_connect
    expect_line "open 2"
    click_sk5_box
    click_connect
    expect_line "open 3"
    poll 60 "connect at address 3" trace_has "open 3"
    check_trace
    close_request "$WIN"
    expect_exit 0
    check_trace
}

scenario_halt_and_continue() {
    write_movie h.xml 5:1 2500:2 5:3
    write_playlist h.xml:0
    start_program
    wait_for_form
    connect_card
    click_play_playlist
    expect_frames h.xml 0 1
    wait_for_trace "$(expected_lines)"
    click_halt
    poll 30 "frame 1's rows shown during its wait" shot_has_ink during-playback "${EDIT1_AREA[@]}"
    # The halted run ends when frame 1's 2500 ms are over; nothing outside the
    # program marks that moment, and "Weiter" before it would start a second
    # run inside the first. So this waits it out, with room to spare.
    sleep 7
    click_halt
    expect_frames h.xml 1 2
    wait_for_trace "$(expected_lines)"
    close_request "$WIN"
    expect_exit 0
    check_trace
}

scenario_appended_entry() {
    write_movie a.xml 5:1 3000:2
    write_movie b.xml 5:3
    write_playlist a.xml:0
    start_program
    wait_for_form
    connect_card
    click_play_playlist
    expect_frames a.xml 0 1
    wait_for_trace "$(expected_lines)"
    # The last entry waits out its long last frame; refresh ticks come meanwhile.
    write_playlist a.xml:0 b.xml:1
    expect_plays b.xml 2
    wait_for_trace "$(expected_lines)"
    close_request "$WIN"
    expect_exit 0
    check_trace
}

scenario_bad_column() {
    write_movie bad.xml 5:1 5:2:2:5:x
    write_playlist bad.xml:0
    # Played before any "Connect": the library drops every call.
    CARD_FATE="dropped "
    start_program
    wait_for_form
    click_play_playlist
    wait_for_window Project1
    local box=$FOUND
    shot error-box
    expect_frames bad.xml 0 1
    (($(expected_lines) == 108 + 4 * 6)) || fail "fixture: frame 1 should stop after 4 columns"
    check_trace
    grep -qF "'x' ist kein gültiger Integerwert" "$ART/program.log" ||
        fail "no conversion error on standard error (see $ART/program.log)"
    dismiss_box "$box" Project1
    connect_card
    check_trace
    close_request "$WIN"
    expect_exit 0
    check_trace
}

# "Connect" at address 0, where the trace card answers.
connect_card() {
    click_connect
    expect_line "open 0"
    wait_for_trace "$(expected_lines)"
}

# A card pulled out while it plays: it takes 40 writes (six columns and four
# calls of the seventh), refuses the next and is gone. Nothing tells the
# player: it plays on, the library drops the rest, no box opens, and a
# "Connect" afterwards finds no card.
scenario_card_pulled_out() {
    write_movie p.xml 5:1 5:2
    write_playlist p.xml:0
    export E2E_CARD_REFUSES_AFTER=40
    start_program
    wait_for_form
    connect_card
    shot connected
    local before=$SHOT
    click_play_playlist
    expect_plays p.xml 1
    awk 'NR <= 41 { print; next } NR == 42 { print "refused " $0; next } { print "dropped " $0 }' \
        "$EXPECTED" >"$EXPECTED.fated"
    mv "$EXPECTED.fated" "$EXPECTED"
    wait_for_trace "$(expected_lines)"
    connect_card
    poll 30 "change of the card status text" shot_differs not-found "${LABEL1_AREA[@]}" "$before"
    window_gone Project1 || fail "a box opened for a card pulled out"
    close_request "$WIN"
    expect_exit 0
    check_trace
}

# Fails when Form1 is gone before the trace is complete.
trace_completes_visibly() {
    trace_reached "$1" && return 0
    window_shown Form1 || trace_reached "$1" ||
        fail "Form1 vanished with $(trace_lines) of $1 card lines sent"
    return 1
}

scenario_close_during_run() {
    write_movie long.xml 1500:1 5:2
    write_movie last.xml 5:3
    write_playlist long.xml:20 last.xml:0
    start_program
    wait_for_form
    connect_card
    expect_plays long.xml 21
    expect_plays last.xml 1
    click_play_playlist
    # The close request comes while frame 0 waits (after the open and its 108 lines).
    wait_for_trace 109
    close_request "$WIN"
    poll 120 "complete card trace" trace_completes_visibly "$(expected_lines)"
    expect_exit 0
    check_trace
}

# A run that fails after the close request: its report still shows, with Form1
# beside it, and only then does the program end.
scenario_close_then_failure() {
    write_movie fails.xml 3000:1 5:2:2:3:q
    write_playlist fails.xml:0
    start_program
    wait_for_form
    connect_card
    click_play_playlist
    expect_frames fails.xml 0
    wait_for_trace "$(expected_lines)"
    close_request "$WIN"
    wait_for_window Project1
    local box=$FOUND
    window_shown Form1 || fail "Form1 is gone while its run's failure is reported"
    shot failure-after-close
    # The report waits for the user however many refresh ticks (one a second)
    # come meanwhile.
    sleep 3
    window_shown Project1 || fail "the failure report vanished before it was dismissed"
    window_shown Form1 || fail "Form1 is gone before the failure report was dismissed"
    expect_frames fails.xml 1
    check_trace
    dismiss_box "$box" Project1
    expect_exit 0
    check_trace
}

# The "Matrix" window, opened from the command line, shows the frame the card
# received: after a halt it keeps frame 1's rows 0 to 4, lit exactly where
# they hold a "1".
scenario_matrix_view() {
    write_movie m.xml 5:1 2500:2 5:3
    write_playlist m.xml:0
    start_program --matrix
    wait_for_form
    connect_card
    wait_for_matrix
    ((MATRIX_X >= WIN_X + WIN_W || MATRIX_Y >= WIN_Y + WIN_H)) || fail "the matrix window covers part of Form1"
    click_play_playlist
    expect_frames m.xml 0 1
    wait_for_trace "$(expected_lines)"
    click_halt
    rows_for 2
    expect_matrix matrix-halted "frame 1" "${ROWS[@]:0:5}"
    # The halted run ends after frame 1's wait; closing the matrix window ends nothing.
    close_request "$MATRIX"
    poll 30 "the matrix window closed" window_gone Matrix
    window_shown Form1 || fail "closing the matrix window closed Form1"
    sleep 3
    program_running || fail "closing the matrix window ended the program"
    close_request "$WIN"
    expect_exit 0
    check_trace
}

# --play under the offscreen platform: nobody clicks, the card is connected,
# the playlist plays round and round, a failing entry is reported on standard
# error once and the next round follows, and an edit to the playlist is
# picked up. There is no session bus, which it says once.
scenario_play_unattended() {
    write_movie a.xml 5:1 5:2
    write_movie bad.xml 5:3:2:4:x
    write_movie c.xml 5:4
    write_playlist a.xml:1 bad.xml:0
    local round
    for round in 1 2 3; do
        expect_plays a.xml 2
        expect_frames bad.xml 0
    done
    (($(expected_lines) == 3 * (4 * 108 + 3 * 6))) || fail "fixture: bad.xml should stop after 3 columns"
    # The card is connected once, before the first round.
    sed -i '1i open 0' "$EXPECTED"
    start_program --play -platform offscreen
    wait_for_trace "$(expected_lines)"
    check_trace
    # The same failure in every round is written once within a minute.
    (($(grep -cF "'x' ist kein gültiger Integerwert" "$ART/program.log") == 1)) ||
        fail "the failure of three rounds is not on standard error exactly once (see $ART/program.log)"
    # With no session bus, as under a system service: said once, and it plays as before.
    (($(grep -cx 'Project1: no session bus: remote control on the desktop bus is off' "$ART/program.log") == 1)) ||
        fail "no line, or more than one, saying remote control is off (see $ART/program.log)"
    write_playlist c.xml:0
    poll 60 "a round of the edited playlist" c_round_seen
    program_running || fail "the program ended (see $ART/program.log)"
}

# The command line: refusals and the version before any window, an
# unattended start without a playlist, and a playlist file named from
# another folder.
scenario_command_line() {
    local out err code
    code=0
    "$BIN/Project1" -platform offscreen "$ART/nowhere" >"$ART/out.txt" 2>"$ART/err.txt" || code=$?
    ((code == 2)) || fail "a missing folder ended with $code, expected 2"
    [[ ! -s $ART/out.txt && "$(grep -v '^QStandardPaths' "$ART/err.txt")" == "Project1: '$ART/nowhere' does not exist" ]] ||
        fail "a missing folder said: $(cat "$ART/out.txt" "$ART/err.txt")"
    out=$("$BIN/Project1" --version)
    [[ $out =~ ^Project1\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version said: $out"

    # Unattended, a playlist that cannot be read at start is no reason to
    # end: the failure is written once, on one line, and rounds are tried
    # until the file is there.
    start_program --play -platform offscreen
    local missing="Project1: EDOMParseError: Das System kann die angegebene Datei nicht finden | Linie: 0"
    poll 30 "the playlist's failure on standard error" grep -qxF "$missing" "$ART/program.log"
    write_movie m.xml 5:1
    write_playlist m.xml:0
    expect_line "open 0"
    expect_plays m.xml 1
    wait_for_trace "$(expected_lines)"
    check_trace_begins
    kill -TERM "$APP_PID"
    expect_exit 0
    (($(grep -cxF "$missing" "$ART/program.log") == 1)) ||
        fail "the playlist's failure is not on standard error exactly once (see $ART/program.log)"
    ! grep -q '^Exception .* in Modul' "$ART/program.log" || fail "a start-up failure under --play (see $ART/program.log)"
    : >"$TRACE"
    : >"$EXPECTED"

    # Without a display: refusals in one line, exit 2; an interactive start
    # is refused too, and --play needs none.
    echo '<playlist/>' >"$WORK/other.xml"
    local args expected
    while IFS='|' read -r args expected; do
        code=0
        # shellcheck disable=SC2086
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$BIN/Project1" $args \
            >"$ART/out.txt" 2>"$ART/err.txt" || code=$?
        ((code == 2)) || fail "'$args' without a display ended with $code, expected 2"
        [[ ! -s $ART/out.txt && "$(cat "$ART/err.txt")" == "Project1: $expected" ]] ||
            fail "'$args' without a display said: $(cat "$ART/out.txt" "$ART/err.txt")"
    done <<ROWS
--card 7|--card takes 0, 1, 2 or 3, not '7'
--play $ART/nowhere|'$ART/nowhere' does not exist
--loud|Unknown option 'loud'.
--play --choose-folder $ART/nowhere|--play and --choose-folder do not go together: unattended, nobody is there to choose a folder
$WORK/other.xml|'$WORK/other.xml' is not playlist.xml: the player reads playlist.xml in that folder
$WORK|no display (DISPLAY and WAYLAND_DISPLAY are not set): the window needs one; --play plays without
ROWS

    write_movie m.xml 5:1
    write_playlist m.xml:0
    (cd / && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$BIN/Project1" --play --card 2 \
        "$WORK/playlist.xml") >"$ART/program.log" 2>&1 &
    APP_PID=$!
    expect_line "open 2"
    expect_plays m.xml 2
    wait_for_trace "$(expected_lines)"
    check_trace
}

# A scroller made by led-matrix-movie and added to a new playlist, played
# with the Matrix window open: the card gets the movie's frames, and while
# the frame where the text starts at column 0 is held, the Matrix window
# shows its rows. The two windows are kept as shots/readme-matrix-scroller.png,
# the scene of the README's picture (docs/matrix-scroller.png, taken with no
# card library, so that the Matrix window's status names no build folder).
scenario_movie_maker_scroller() {
    [[ -x ${MOVIE_TOOL:-} ]] || fail "no led-matrix-movie at '${MOVIE_TOOL:-}'"
    (cd "$WORK" && "$MOVIE_TOOL" text "SALE -20 %" -o sale.xml --step-ms 100 --hold-ms 6000 \
        --add-to playlist.xml --name Sale) >"$ART/movie-tool.log" 2>&1 ||
        fail "led-matrix-movie failed: $(cat "$ART/movie-tool.log")"
    read_movie sale.xml
    ((FRAME_TOTAL[sale.xml] == 57)) || fail "sale.xml has ${FRAME_TOTAL[sale.xml]} frames, 39 columns and 18 make 57"
    start_program --matrix
    wait_for_form
    wait_for_matrix
    connect_card
    click_play_playlist
    # Frame 17 starts the text at column 0 and is held 6 s.
    expect_frames sale.xml $(seq 0 17)
    wait_for_trace "$(expected_lines)"
    diff -u "$EXPECTED" <(head -n "$(expected_lines)" "$TRACE") >"$ART/card-trace.diff" ||
        fail "card trace differs; first lines of $ART/card-trace.diff:
$(head -n 30 "$ART/card-trace.diff")"
    local held
    read -r -a held <<<"${FRAME_ROWS[sale.xml#17]}"
    expect_matrix matrix-scroller "the held frame" "${held[@]:0:5}"
    convert "$SHOT" -crop "${WIN_W}x$((MATRIX_Y + MATRIX_H - WIN_Y))+$WIN_X+$WIN_Y" +repage -strip \
        "$ART/shots/readme-matrix-scroller.png"
}

# --play stopped by SIGTERM during a long frame's wait: the wait ends, the
# frame's columns are whole, 18 dark columns follow, the service manager is
# told, and the program exits 0 at once. A second signal, sent once the first
# dark column is on the card, ends it after that column step, before all the
# dark columns are out. Started by hand, a stop leaves the matrix as it was.
# A SIGTERM that comes while the program starts, before its handler is in
# place, waits for the handler.
scenario_stop_signal() {
    write_movie s.xml 5:1 20000:2 5:3
    write_playlist s.xml:0
    start_notify_recorder
    local signals dark started took
    for signals in 1 2; do
        : >"$TRACE"
        : >"$EXPECTED"
        : >"$NOTIFIED"
        expect_line "open 0"
        expect_frames s.xml 0 1
        # The card itself sends the second signal, at the first dark column's strobe.
        ((signals == 1)) || export E2E_CARD_SIGNAL_AT="$(($(expected_lines) + 2)):$(kill -l INT)"
        start_program --play -platform offscreen
        wait_for_trace "$(expected_lines)"
        poll 30 "the status of frame 1" notified "STATUS=Playing entry 1: s.xml"
        started=$(date +%s%N)
        kill -TERM "$APP_PID"
        expect_exit 0
        unset E2E_CARD_SIGNAL_AT
        took=$((($(date +%s%N) - started) / 1000000))
        ((took < 3000)) || fail "the program took $took ms to stop"
        dark=18
        if ((signals == 2)); then
            dark=$((($(trace_lines) - $(expected_lines)) / 6))
            ((dark >= 1 && dark < 18)) || fail "$dark dark columns went out with a second signal at the first"
        fi
        dark_columns "$dark"
        check_trace
        check_notified READY=1 "STATUS=Playing entry 1: s.xml" STOPPING=1 STATUS=Stopping
        ! grep -q "Exception" "$ART/program.log" || fail "a failure was reported (see $ART/program.log)"
    done

    # By hand, in a window: the run stops at the frame boundary, and the
    # matrix keeps what it showed.
    : >"$TRACE"
    : >"$EXPECTED"
    : >"$NOTIFIED"
    start_program
    wait_for_form
    connect_card
    click_play_playlist
    expect_frames s.xml 0 1
    wait_for_trace "$(expected_lines)"
    poll 30 "the status of frame 1" notified "STATUS=Playing entry 1: s.xml"
    kill -TERM "$APP_PID"
    expect_exit 0
    check_trace
    check_notified READY=1 "STATUS=Playing entry 1: s.xml" STOPPING=1 STATUS=Stopping

    # While it starts: once main holds the three signals and before their
    # handler is in place (from /proc: blocked, not caught), a SIGTERM ends
    # it as a stop, with exit code 0.
    local tries held
    for ((tries = 1; tries <= 3; tries++)); do
        : >"$NOTIFIED"
        start_program --play -platform offscreen
        held=0
        while program_running; do
            signals_held_not_caught "$APP_PID" && held=1 && break
            signals_caught "$APP_PID" && break
        done
        if ((held)); then
            kill -TERM "$APP_PID"
            expect_exit 0
            notified STOPPING=1 || fail "no STOPPING=1 for a signal that came while it started"
            return
        fi
        kill -TERM "$APP_PID" 2>/dev/null || true
        wait_for_exit 30
    done
    fail "never saw the stop signals held before their handler in 3 starts"
}

# signals_held_not_caught PID: it is the program, and SIGHUP, SIGINT and
# SIGTERM (bits 0, 1 and 14) are all blocked and none caught.
signals_held_not_caught() {
    local key value name= blocked=0 caught=0
    while IFS=$':\t' read -r key value; do
        case $key in
            Name) name=${value//[[:space:]]/} ;;
            SigBlk) blocked=$((0x${value//[[:space:]]/})) ;;
            SigCgt) caught=$((0x${value//[[:space:]]/})) ;;
        esac
    done <"/proc/$1/status" 2>/dev/null || return 1
    [[ $name == Project1 ]] && (((blocked & 0x4003) == 0x4003 && (caught & 0x4003) == 0))
}

# signals_caught PID: the program catches the three.
signals_caught() {
    local key value caught=0
    while IFS=$':\t' read -r key value; do
        [[ $key == SigCgt ]] && caught=$((0x${value//[[:space:]]/}))
    done <"/proc/$1/status" 2>/dev/null || return 1
    (((caught & 0x4003) == 0x4003))
}

# What the program said, but for the line that no desktop bus is there for
# remote control (the scenarios run without one).
said_besides_the_bus() {
    grep -v ': remote control on the desktop bus is off$' "$ART/program.log" || true
}

# --play on a display that goes away: the X server ends while frames go out;
# the column step in progress completes, 18 dark columns follow, and the
# program ends with exit code 1 and one line, for the service manager to
# start it again. Started again on the display that is gone, and with only a
# Wayland display named that is not there, it plays offscreen, saying so in
# one line.
scenario_display_gone() {
    local frames=() seed lines movie_lines
    for seed in $(seq 1 20); do frames+=("5:$seed"); done
    write_movie d.xml "${frames[@]}"
    write_playlist d.xml:0
    expect_line "open 0"
    for seed in $(seq 1 100); do expect_plays d.xml 1; done
    unset QT_QPA_PLATFORM
    start_program --play
    wait_for_trace 1000
    [[ -z $(said_besides_the_bus) ]] || fail "it said something with its display there: $(said_besides_the_bus)"
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
    note "Xvfb ended"
    expect_exit 1
    [[ $(said_besides_the_bus) == "Project1: the display is gone: ending, for a start without it" ]] ||
        fail "it said other than one line as its display went: $(said_besides_the_bus)"
    # Whole column steps of the movie, then 18 dark ones.
    lines=$(trace_lines)
    movie_lines=$((lines - 18 * 6))
    (((movie_lines - 1) % 6 == 0)) || fail "the card got $lines lines: a column step was cut short"
    diff -u <(head -n "$movie_lines" "$EXPECTED") <(head -n "$movie_lines" "$TRACE") >"$ART/card-trace.diff" ||
        fail "card trace differs; first lines of $ART/card-trace.diff:
$(head -n 30 "$ART/card-trace.diff")"
    head -n "$movie_lines" "$EXPECTED" >"$EXPECTED.movie"
    mv "$EXPECTED.movie" "$EXPECTED"
    dark_columns 18
    check_trace

    local wayland
    for wayland in no yes; do
        : >"$TRACE"
        : >"$EXPECTED"
        expect_line "open 0"
        expect_plays d.xml 1
        if [[ $wayland == yes ]]; then
            local display=$DISPLAY
            unset DISPLAY
            export WAYLAND_DISPLAY=wayland-e2e-gone
            start_program --play
            export DISPLAY=$display
            unset WAYLAND_DISPLAY
            local named="WAYLAND_DISPLAY=wayland-e2e-gone"
        else
            start_program --play
            local named="DISPLAY=$DISPLAY"
        fi
        wait_for_trace "$(expected_lines)"
        kill -TERM "$APP_PID"
        expect_exit 0
        [[ $(said_besides_the_bus) == "Project1: cannot open the display ($named): playing on Qt's offscreen platform" ]] ||
            fail "started on a display that is not there, it said: $(said_besides_the_bus)"
        check_trace_begins
    done
}

# --play with standard error on a pipe whose reader has gone (| logger,
# ended): a report written there is a lost line, and the program plays on.
scenario_log_pipe_gone() {
    mkfifo "$ART/stderr.fifo"
    cat "$ART/stderr.fifo" >"$ART/program.log" &
    local reader=$!
    (cd "$WORK" && exec "$BIN/Project1" --play -platform offscreen) 2>"$ART/stderr.fifo" &
    APP_PID=$!
    note "Project1 started (pid $APP_PID), standard error to a pipe"
    poll 30 "the missing playlist's report" grep -q EDOMParseError "$ART/program.log"
    kill "$reader"
    wait "$reader" 2>/dev/null || true
    note "the pipe's reader has gone"
    # Each round sends two columns and fails at the third, which is reported:
    # the first report goes to the pipe with no reader, and the rounds go on.
    write_movie bad.xml 5:1:2:3:x
    write_playlist bad.xml:0
    expect_line "open 0"
    expect_frames bad.xml 0
    expect_frames bad.xml 0
    wait_for_trace "$(expected_lines)"
    check_trace_begins
    program_running || fail "the program ended"
}

# The desktop's media controls: playerctl (and gdbus) steer the program in
# its window through MPRIS on a private session bus. Each command is checked
# on the card trace by the times of its calls: pause holds the card after
# the frame in progress, play goes on with it, next and previous switch
# entries at the frame boundary, stop ends the run after whole frames.
scenario_mpris() {
    use_session_bus
    write_movie a.xml 150:1 150:2 150:3
    write_movie b.xml 150:4 150:5
    write_playlist a.xml:1000 b.xml:1000
    start_program
    wait_for_form
    connect_card
    poll 30 "the player on the session bus" mpris_listed
    gdbus introspect --session --dest "$MPRIS_NAME" --object-path "$MPRIS_PATH" >"$ART/introspect.txt" ||
        fail "gdbus introspect failed"
    local interface
    for interface in org.mpris.MediaPlayer2 org.mpris.MediaPlayer2.Player; do
        grep -qx "  interface $interface {" "$ART/introspect.txt" || fail "introspection lacks $interface"
    done
    local name value
    while read -r interface name value; do
        property "$interface" "$name" || fail "no property $interface.$name: $(cat "$ART/gdbus.err")"
        [[ $PROPERTY == "$value" ]] || fail "$interface.$name is $PROPERTY, expected $value"
    done <<'ROWS'
org.mpris.MediaPlayer2 Identity <'LED-Matrix Player'>
org.mpris.MediaPlayer2 DesktopEntry <'led-matrix-player'>
org.mpris.MediaPlayer2 CanQuit <true>
org.mpris.MediaPlayer2 CanRaise <true>
org.mpris.MediaPlayer2 HasTrackList <false>
org.mpris.MediaPlayer2 SupportedUriSchemes <@as []>
org.mpris.MediaPlayer2 SupportedMimeTypes <@as []>
org.mpris.MediaPlayer2.Player PlaybackStatus <'Stopped'>
org.mpris.MediaPlayer2.Player Rate <1.0>
org.mpris.MediaPlayer2.Player MinimumRate <1.0>
org.mpris.MediaPlayer2.Player MaximumRate <1.0>
org.mpris.MediaPlayer2.Player Volume <1.0>
org.mpris.MediaPlayer2.Player CanGoNext <true>
org.mpris.MediaPlayer2.Player CanGoPrevious <true>
org.mpris.MediaPlayer2.Player CanPlay <true>
org.mpris.MediaPlayer2.Player CanPause <true>
org.mpris.MediaPlayer2.Player CanSeek <false>
org.mpris.MediaPlayer2.Player CanControl <true>
ROWS
    for name in LoopStatus Shuffle; do
        ! property org.mpris.MediaPlayer2.Player "$name" || fail "$name is offered: $PROPERTY"
    done
    pc volume 0.5 || fail "playerctl volume failed"
    property org.mpris.MediaPlayer2.Player Volume
    [[ $PROPERTY == "<1.0>" ]] || fail "the volume became $PROPERTY"

    # The first refresh tick loads entry 0.
    poll 30 "entry 0's title" title_is a.xml
    while read -r name value; do
        [[ "$(pc metadata "$name")" == "$value" ]] || fail "metadata $name is '$(pc metadata "$name")', expected '$value'"
    done <<ROWS
mpris:trackid '/org/ledmatrix/Player/Entry0'
xesam:trackNumber 1
xesam:url file://$WORK/a.xml
mpris:length 450000
xesam:artist e2e
ROWS
    [[ $(pc status) == Stopped ]] || fail "status $(pc status) before anything played"

    gdbus monitor --session --dest "$MPRIS_NAME" >"$ART/monitor.txt" 2>&1 &
    local monitor=$!
    pc --follow status >"$ART/follow.txt" 2>&1 &
    local follow=$!

    steer play
    poll 30 "status Playing" status_is Playing
    poll 30 "entry 0's frames" frames_from "$T1" 4
    [[ ${FRAMES[0]%% *} == a.xml#0 ]] || fail "play began with ${FRAMES[0]%% *}, not a.xml#0"

    steer pause
    poll 30 "status Paused" status_is Paused
    poll 30 "a second without card calls" trace_quiet 1.0
    ended_after_its_frame
    # A halt in a movie's last frame still takes the step to its end: the
    # next frame is then frame 0.
    local halted=${FRAMES[LAST]%% *} halted_end next=a.xml#0
    halted_end=$(cut -d ' ' -f 3 <<<"${FRAMES[LAST]}")
    [[ $halted == a.xml#2 ]] || next=$halted
    [[ $(pc position) == "$(awk -v f="${next#a.xml#}" 'BEGIN { printf "%.6f", f * 0.15 }')" ]] ||
        fail "position $(pc position) while $halted is held"
    steer play
    poll 30 "status Playing" status_is Playing
    poll 30 "frames after play" frames_from "$T1" 1
    local resumed=${FRAMES[LAST + 1]}
    awk -v a="$halted_end" -v b="$(cut -d ' ' -f 2 <<<"$resumed")" 'BEGIN { exit !(b - a >= 1.0) }' ||
        fail "the card got a call within a second of the paused frame's end"
    # "Weiter" plays the held frame again.
    [[ ${resumed%% *} == "$next" ]] || fail "play went on with ${resumed%% *} after $halted was held"

    steer next
    took_effect b.xml#0 a.xml
    poll 30 "entry 1's title" title_is b.xml
    [[ $(pc metadata mpris:trackid) == "'/org/ledmatrix/Player/Entry1'" ]] || fail "trackid $(pc metadata mpris:trackid)"

    steer previous
    took_effect a.xml#0 b.xml
    poll 30 "entry 0's title" title_is a.xml

    steer stop
    poll 30 "status Stopped" status_is Stopped
    poll 30 "a second without card calls" trace_quiet 1.0
    ended_after_its_frame

    steer play-pause
    poll 30 "status Playing" status_is Playing
    poll 30 "frames after play-pause" frames_from "$T1" 1
    [[ ${FRAMES[LAST + 1]%% *} == a.xml#0 ]] || fail "play-pause began with ${FRAMES[LAST + 1]%% *}, not a.xml#0"
    steer play-pause
    poll 30 "status Paused" status_is Paused

    T0=$(now)
    gdbus call --session --dest "$MPRIS_NAME" --object-path "$MPRIS_PATH" --method org.mpris.MediaPlayer2.Quit \
        >/dev/null || fail "Quit failed"
    expect_exit 0
    kill "$monitor" "$follow" 2>/dev/null || true
    wait "$monitor" "$follow" 2>/dev/null || true
    ended_after_its_frame

    [[ "$(uniq "$ART/follow.txt" | tr '\n' ' ')" == *"Playing Paused Playing "* ]] ||
        fail "playerctl --follow status saw: $(tr '\n' ' ' <"$ART/follow.txt")"
    grep -q "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'PlaybackStatus': <'Paused'>" "$ART/monitor.txt" ||
        fail "no PropertiesChanged for the status (see $ART/monitor.txt)"
    grep -q "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {.*'Metadata': <{" "$ART/monitor.txt" ||
        fail "no PropertiesChanged for the metadata (see $ART/monitor.txt)"
    ! grep -q "'Position'" "$ART/monitor.txt" || fail "a PropertiesChanged carried the position (see $ART/monitor.txt)"
}

c_round_seen() { [[ "$(tail -n 108 "$TRACE")" == "${FRAME_TRACE[c.xml#0]%$'\n'}" ]]; }

declare -F "scenario_$SCENARIO" >/dev/null || fail "unknown scenario $SCENARIO"
setup
note "scenario $SCENARIO, artifacts in $ART"
"scenario_$SCENARIO"
note "passed"
