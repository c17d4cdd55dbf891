# Steps shared by the real-window scenarios; sourced by run_scenario.sh, which
# sets PROGRAM, CARD, CLOSER and ART (this scenario's artifact folder).
# Everything a scenario leaves behind (logs, card trace, screenshots, fixtures)
# stays in ART for inspection.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Exit code 77 makes CTest count the scenario as skipped.
skip() {
    echo "SKIP: $*"
    exit 77
}

note() { echo "[$(date +%T.%3N)] $*"; }

# poll SECONDS WHAT COMMAND...: retries COMMAND until it succeeds. Limits are
# generous on purpose: a loaded machine only makes a scenario slower.
poll() {
    local limit=$1 what=$2
    shift 2
    local deadline=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < deadline)) || fail "no $what after ${limit}s"
        sleep 0.1
    done
}

require_tools() {
    local tool missing=()
    for tool in Xvfb xdotool xwininfo import convert compare; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    ((${#missing[@]} == 0)) || skip "needs ${missing[*]} (packages xvfb, xdotool, x11-utils, imagemagick)"
    [[ $CLOSER != none ]] || skip "needs the Xlib headers (package libx11-dev) for its close-request program"
    local built
    for built in "$PROGRAM" "$CARD" "$CLOSER"; do
        [[ -f $built ]] || fail "$built is not built"
    done
}

# A fresh artifact folder holding the working folder, a copy of the program
# with the recording card library beside it, the card trace, and an X server.
setup() {
    [[ $ART == /*/test-artifacts/* ]] || fail "unexpected artifact folder $ART"
    require_tools
    rm -rf "$ART"
    mkdir -p "$ART/work" "$ART/bin" "$ART/shots"
    WORK=$ART/work
    BIN=$ART/bin
    TRACE=$ART/card-trace.txt
    EXPECTED=$ART/card-trace.expected
    : >"$TRACE"
    : >"$EXPECTED"
    cp "$PROGRAM" "$BIN/Project1"
    cp "$CARD" "$BIN/libk8055d.so"
    mkdir -m 700 "$ART/runtime"
    export XDG_RUNTIME_DIR=$ART/runtime
    export E2E_CARD_TRACE=$TRACE
    export QT_QPA_PLATFORM=xcb
    # As on a desktop: a UTF-8 locale. Under "C", Qt 6.8 prints a warning of
    # its own about the locale at every start, which the checks of what the
    # program writes to standard error would count as its output.
    export LC_ALL=C.UTF-8
    # In the instrumented build, each sanitizer report of the program (or of a
    # helper it runs) goes to a file of its own, which fails the scenario:
    # standard error is checked for other things, and a program killed at the
    # end leaves no exit code to look at.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$ART/sanitizer"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$ART/sanitizer"
    unset E2E_CARD_REFUSES E2E_CARD_REFUSES_AFTER E2E_CARD_SIGNAL_AT NOTIFY_SOCKET
    # The programs never reach the session bus of a desktop the tests run on
    # (they would show in its media controls), nor start one of their own:
    # no session bus, unless a scenario takes the private one that
    # dbus-run-session gave it (SESSION_BUS).
    SESSION_BUS=${DBUS_SESSION_BUS_ADDRESS:-}
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$ART/runtime/no-bus
    APP_PID=
    RECORDER_PID=
    XVFB_PID=
    trap cleanup EXIT
    start_display
}

cleanup() {
    if [[ -n $APP_PID ]]; then
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
    fi
    if [[ -n $XVFB_PID ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    if [[ -n ${RECORDER_PID:-} ]]; then
        kill "$RECORDER_PID" 2>/dev/null || true
        wait "$RECORDER_PID" 2>/dev/null || true
    fi
    # Only a copy of what the build made; the rest stays for inspection.
    rm -rf "$BIN"
    local report
    for report in "$ART"/sanitizer.*; do
        [[ -e $report ]] || continue
        echo "FAIL: a sanitizer report, $report:" >&2
        head -n 60 "$report" >&2
        exit 1
    done
}

display_ready() {
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb ended: $(cat "$ART/xvfb.log")"
    grep -qx '[0-9][0-9]*' "$ART/display-number"
}

# The server picks a free display itself and names it once it accepts clients.
start_display() {
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$ART/display-number" 2>"$ART/xvfb.log" &
    XVFB_PID=$!
    poll 60 "display number from Xvfb" display_ready
    DISPLAY=:$(head -n 1 "$ART/display-number")
    export DISPLAY
    note "Xvfb on $DISPLAY"
}

# start_program [ARGUMENT...]
start_program() {
    (cd "$WORK" && exec "$BIN/Project1" "$@") >"$ART/program.log" 2>&1 &
    APP_PID=$!
    note "Project1 started (pid $APP_PID)"
}

program_running() {
    local state
    state=$(cut -d ' ' -f 3 "/proc/$APP_PID/stat" 2>/dev/null) || return 1
    [[ $state != Z ]]
}

program_ended() { ! program_running; }

# wait_for_exit SECONDS: sets EXIT_CODE.
wait_for_exit() {
    poll "$1" "end of the program" program_ended
    EXIT_CODE=0
    wait "$APP_PID" || EXIT_CODE=$?
    APP_PID=
    note "Project1 ended with $EXIT_CODE"
}

expect_exit() {
    wait_for_exit 60
    ((EXIT_CODE == $1)) || fail "exit code $EXIT_CODE, expected $1 (see $ART/program.log)"
}

# find_window TITLE: VISIBLE becomes the id of a mapped window with exactly
# this title, or nothing. xdotool says "no match" by status 1 and nothing on
# standard error; any other failure (no display, a bad pattern) fails the
# test rather than passing for "no window". A window that vanishes while it
# is being searched makes xdotool die of BadWindow: the search is repeated.
find_window() {
    local errors=$ART/xdotool-search.err status tries
    for ((tries = 0; tries < 5; tries++)); do
        status=0
        VISIBLE=$(xdotool search --onlyvisible --name "^$1\$" 2>"$errors") || status=$?
        if ((status == 0)) && [[ -n $VISIBLE ]]; then
            VISIBLE=$(head -n 1 <<<"$VISIBLE")
            return 0
        fi
        VISIBLE=
        if ((status == 1)) && [[ ! -s $errors ]]; then return 0; fi
        grep -q BadWindow "$errors" || break
    done
    fail "xdotool search for a window titled $1 failed with status $status: $(cat "$errors")"
}

window_shown() {
    find_window "$1"
    [[ -n $VISIBLE ]]
}

window_gone() { ! window_shown "$1"; }

# wait_for_window TITLE: sets FOUND to the window's id.
wait_for_window() {
    local deadline=$((SECONDS + 60))
    until window_shown "$1"; do
        program_running || fail "the program ended before a window titled $1 appeared (see $ART/program.log)"
        ((SECONDS < deadline)) || fail "no visible window titled $1 after 60s"
        sleep 0.1
    done
    FOUND=$VISIBLE
    note "window $FOUND titled $1 is shown"
}

# window_area ID NAME: NAME_X, NAME_Y, NAME_W and NAME_H become the window's
# place on the screen and its size; with no window manager its client area is
# the whole window.
window_area() {
    local info
    info=$(xwininfo -id "$1")
    declare -g "$2_X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")"
    declare -g "$2_Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")"
    declare -g "$2_W=$(awk '/Width:/ {print $2}' <<<"$info")"
    declare -g "$2_H=$(awk '/Height:/ {print $2}' <<<"$info")"
}

# Form1's window: WIN and its area WIN_X, WIN_Y, WIN_W, WIN_H.
wait_for_form() {
    wait_for_window Form1
    WIN=$FOUND
    window_area "$WIN" WIN
    note "Form1 is window $WIN at $WIN_X,$WIN_Y size ${WIN_W}x$WIN_H"
}

# wait_for_matrix: the "Matrix" window, like wait_for_form.
wait_for_matrix() {
    wait_for_window Matrix
    MATRIX=$FOUND
    window_area "$MATRIX" MATRIX
    note "Matrix is window $MATRIX at $MATRIX_X,$MATRIX_Y size ${MATRIX_W}x$MATRIX_H"
}

# matrix_seen: MATRIX_ROWS becomes the five rows of LEDs in the latest shot,
# "1" for lit, "0" for dark, "?" for neither. The LEDs sit in a drawing of
# 20 x 10 cells, as large as fits and centred in the window, one cell of
# margin, the LED at row r, column c in the middle of cell (1 + c, 1 + r).
matrix_seen() {
    local format
    format=$(awk -v x="$MATRIX_X" -v y="$MATRIX_Y" -v w="$MATRIX_W" -v h="$MATRIX_H" 'BEGIN {
        cell = w / 20 < h / 10 ? w / 20 : h / 10
        ox = x + (w - 20 * cell) / 2; oy = y + (h - 10 * cell) / 2
        for (r = 0; r < 5; r++) {
            for (c = 0; c < 18; c++)
                printf "%%[fx:p{%d,%d}.r>0.8?1:(p{%d,%d}.r<0.4?0:2)]", ox + (1.5 + c) * cell, oy + (1.5 + r) * cell,
                    ox + (1.5 + c) * cell, oy + (1.5 + r) * cell
            printf " "
        }
    }')
    read -r -a MATRIX_ROWS <<<"$(convert "$SHOT" -format "$format" info: | tr 2 '?')"
}

# matrix_shows NAME ROW...: a new shot of the screen, named NAME, shows the
# five ROWs in the matrix window.
matrix_shows() {
    shot "$1"
    matrix_seen
    [[ "${MATRIX_ROWS[*]}" == "${*:2}" ]]
}

# expect_matrix NAME WHAT ROW...: the matrix window comes to show the five
# ROWs of WHAT within 5 s (it paints at the screen's rate, later on a loaded
# machine); the last shot is named NAME.
expect_matrix() {
    local name=$1 what=$2
    shift 2
    poll 5 "$what's rows $* in the matrix window (last shot: $ART/shots/$name.png)" matrix_shows "$name" "$@"
}

# click X Y: a left click at a point of Form1's client area.
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }

# Design positions (group box + control), clicked in the middle.
click_connect() { click $((8 + 8 + 169 / 2)) $((160 + 40 + 33 / 2)); }
click_sk5_box() { click $((8 + 128 + 41 / 2)) $((160 + 16 + 17 / 2)); }  # the right one, captioned "SK6"
click_sk6_box() { click $((8 + 8 + 41 / 2)) $((160 + 16 + 17 / 2)); }    # the left one, captioned "SK5"
click_halt() { click $((8 + 8 + 177 / 2)) $((0 + 104 + 41 / 2)); }
click_play_playlist() { click $((8 + 8 + 177 / 2)) $((256 + 160 + 25 / 2)); }

close_request() {
    "$CLOSER" "$1"
    note "close request sent to window $1"
}

# A message box has Ok as its default button. The box is gone before xdotool
# sends the key release, which makes xdotool die of BadWindow: ignored.
dismiss_box() {
    xdotool key --window "$1" Return >/dev/null 2>&1 || true
    poll 30 "closing of the message box $1" window_gone "$2"
}

# start_notify_recorder: NOTIFY_SOCKET names a stand-in for the service
# manager's socket; what the program sends it lands in NOTIFIED, a datagram
# a line.
start_notify_recorder() {
    [[ -x ${NOTIFY_RECORDER:-} ]] || fail "no notify recorder at '${NOTIFY_RECORDER:-}'"
    NOTIFIED=$ART/notified.txt
    : >"$NOTIFIED"
    "$NOTIFY_RECORDER" "$ART/notify.sock" "$NOTIFIED" 2>"$ART/notify-recorder.log" &
    RECORDER_PID=$!
    poll 30 "the notify socket" test -S "$ART/notify.sock"
    export NOTIFY_SOCKET=$ART/notify.sock
}

notified() { grep -qxF "$1" "$NOTIFIED"; }

# check_notified DATAGRAM...: exactly these came, in this order.
check_notified() {
    diff -u <(printf '%s\n' "$@") "$NOTIFIED" >"$ART/notified.diff" ||
        fail "the service manager was sent other datagrams: $(cat "$ART/notified.diff")"
}

# dark_columns COUNT: the card lines of COUNT dark column steps come next.
dark_columns() {
    local column
    for ((column = 0; column < $1; column++)); do
        printf 'word 0\nanalog 1 255\nanalog 2 255\nanalog 1 0\nanalog 2 0\nword 0\n' >>"$EXPECTED"
    done
}

trace_lines() { wc -l <"$TRACE"; }

trace_reached() { (($(trace_lines) >= $1)); }

# wait_for_trace LINES [SECONDS]
wait_for_trace() {
    local limit=${2:-60}
    local deadline=$((SECONDS + limit))
    until trace_reached "$1"; do
        program_running || trace_reached "$1" ||
            fail "the program ended with $(trace_lines) lines in the card trace, $1 awaited (see $ART/program.log)"
        ((SECONDS < deadline)) || fail "card trace has $(trace_lines) lines, $1 awaited, after ${limit}s"
        sleep 0.1
    done
    note "card trace has $(trace_lines) lines"
}

trace_has() { grep -qxF "$1" "$TRACE"; }

check_trace() {
    diff -u "$EXPECTED" "$TRACE" >"$ART/card-trace.diff" ||
        fail "card trace differs from $EXPECTED; first lines of $ART/card-trace.diff:
$(head -n 30 "$ART/card-trace.diff")"
}

# The trace begins with what is expected; a program still playing may have sent more.
check_trace_begins() {
    diff -u "$EXPECTED" <(head -n "$(expected_lines)" "$TRACE") >"$ART/card-trace.diff" ||
        fail "card trace differs from $EXPECTED; first lines of $ART/card-trace.diff:
$(head -n 30 "$ART/card-trace.diff")"
}

# shot NAME: the whole screen into shots/NAME.png, which becomes SHOT.
shot() {
    SHOT=$ART/shots/$1.png
    import -window root "$SHOT"
}

# crop X Y W H [SHOT]: an area of Form1's client area as a file name.
crop() {
    local out=${5:-$SHOT}
    out=${out%.png}-$1-$2-$3x$4.png
    convert "${5:-$SHOT}" -crop "$3x$4+$((WIN_X + $1))+$((WIN_Y + $2))" +repage "$out"
    echo "$out"
}

# has_ink X Y W H: the area of the latest shot holds dark pixels, such as text.
has_ink() {
    local darkest
    darkest=$(convert "$(crop "$@")" -colorspace Gray -format '%[fx:minima]' info:)
    awk -v d="$darkest" 'BEGIN { exit !(d < 0.35) }'
}

# differs X Y W H BEFORE AFTER: the area changed between two shots.
differs() {
    local changed
    changed=$(compare -metric AE "$(crop "$1" "$2" "$3" "$4" "$5")" "$(crop "$1" "$2" "$3" "$4" "$6")" null: 2>&1 || true)
    ((${changed%% *} > 0))
}

# shot_has_ink NAME X Y W H: shoots, and the area holds dark pixels.
shot_has_ink() {
    shot "$1"
    has_ink "${@:2}"
}

# shot_differs NAME X Y W H BEFORE: shoots, and the area differs from BEFORE.
shot_differs() {
    shot "$1"
    differs "$2" "$3" "$4" "$5" "$6" "$SHOT"
}
