# Steps of the scenario that steers the program from outside: playerctl and
# gdbus on the scenario's private session bus, and what the card got when,
# read from the trace card's times. Sourced by run_scenario.sh after
# harness.sh and fixtures.sh.

MPRIS_NAME=org.mpris.MediaPlayer2.led_matrix_player
MPRIS_PATH=/org/mpris/MediaPlayer2

# Takes the private session bus the scenario runs with, and the card's times.
use_session_bus() {
    local tool
    for tool in playerctl gdbus; do
        command -v "$tool" >/dev/null || skip "needs $tool (packages playerctl, libglib2.0-bin)"
    done
    [[ -n $SESSION_BUS ]] || skip "no session bus: the scenario runs under dbus-run-session (package dbus)"
    export DBUS_SESSION_BUS_ADDRESS=$SESSION_BUS
    TIMES=$ART/card-times.txt
    : >"$TIMES"
    export E2E_CARD_TIMES=$TIMES
}

# pc ARGUMENT...: playerctl, for this program only.
pc() { playerctl --player=led_matrix_player "$@"; }

mpris_listed() { [[ $(playerctl --list-all 2>/dev/null) == *led_matrix_player* ]]; }
status_is() { [[ $(pc status 2>/dev/null) == "$1" ]]; }
title_is() { [[ $(pc metadata --format '{{title}}' 2>/dev/null) == "$1" ]]; }

# property INTERFACE NAME: PROPERTY becomes its value as gdbus prints it
# (<'LED-Matrix Player'>); fails when there is no such property.
property() {
    PROPERTY=$(gdbus call --session --dest "$MPRIS_NAME" --object-path "$MPRIS_PATH" \
        --method org.freedesktop.DBus.Properties.Get "$1" "$2" 2>"$ART/gdbus.err") || return 1
    PROPERTY=${PROPERTY#(}
    PROPERTY=${PROPERTY%,)}
}

now() { date +%s.%N; }

# steer COMMAND: `playerctl COMMAND`; T0 and T1 become the times just before
# it was sent and just after its answer came.
steer() {
    T0=$(now)
    pc "$1" || fail "playerctl $1 failed"
    T1=$(now)
    note "playerctl $1"
}

# frames_played: FRAMES becomes the frames the card got so far, in order, as
# "MOVIE#FRAME START END" (the times of the frame's first and last card
# call). The trace's first line is the open; a block of 108 lines that is no
# frame of a movie written is "?".
frames_played() {
    local known=$ART/known-frames.txt key
    : >"$known"
    for key in "${!FRAME_TRACE[@]}"; do
        printf '%s\t%s\n' "$key" "$(printf '%s' "${FRAME_TRACE[$key]}" | paste -sd '|')" >>"$known"
    done
    mapfile -t FRAMES < <(awk -F '\t' '
        FILENAME == ARGV[1] { frame[$2] = $1; next }
        FILENAME == ARGV[2] { time[FNR] = $1; next }
        FNR == 1 { next }
        {
            if (n == 0) { block = $0; start = time[FNR] } else block = block "|" $0
            if (++n == 108) { print ((block in frame) ? frame[block] : "?") " " start " " time[FNR]; n = 0 }
        }' "$known" "$TIMES" "$TRACE")
}

# frames_from TIME COUNT: COUNT frames or more began at TIME or later.
frames_from() {
    frames_played
    printf '%s\n' "${FRAMES[@]}" | awk -v t="$1" -v n="$2" '$2 >= t { c++ } END { exit !(c >= n) }'
}

# trace_quiet SECONDS: the card got no call for SECONDS.
trace_quiet() { awk -v now="$(now)" -v s="$1" 'END { exit !(NR > 0 && now - $1 >= s) }' "$TIMES"; }

# took_effect EXPECTED MOVIE: the command sent between T0 and T1 was taken at
# the end of the frame it arrived in: the frame after that one is EXPECTED,
# and a frame begun after T0 before it is one of MOVIE's.
took_effect() {
    poll 30 "two frames after the answer to playerctl" frames_from "$T1" 2
    printf '%s\n' "${FRAMES[@]}" >"$ART/frames.txt"
    awk -v t0="$T0" -v t1="$T1" -v want="$1" -v movie="$2" '
        { key[NR] = $1; start[NR] = $2 }
        END {
            for (i = 2; i <= NR; i++) {
                if (start[i] < t0 || start[i - 1] > t1) continue
                if (key[i] == want) exit 0
                if (index(key[i], movie "#") != 1) { print "frame " i - 1 " is " key[i]; exit 1 }
            }
            print "none of the frames after the command is " want; exit 1
        }' "$ART/frames.txt" >"$ART/took-effect.txt" || fail "$(cat "$ART/took-effect.txt") (see $ART/frames.txt)"
}

# After a halt or a stop: the card got whole frames only, the last of them
# begun before the answer to the command (T1). LAST becomes its index.
ended_after_its_frame() {
    frames_played
    printf '%s\n' "${FRAMES[@]}" >"$ART/frames.txt"
    ((($(trace_lines) - 1) % 108 == 0)) || fail "the card trace ends inside a frame (see $ART/frames.txt)"
    ! grep -q '^?' "$ART/frames.txt" || fail "the card got something that is no frame (see $ART/frames.txt)"
    LAST=$((${#FRAMES[@]} - 1))
    awk -v t1="$T1" 'END { exit !($2 <= t1) }' "$ART/frames.txt" ||
        fail "a frame began after the answer to playerctl (see $ART/frames.txt)"
}
