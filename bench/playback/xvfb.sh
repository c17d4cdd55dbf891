#!/usr/bin/env bash
# Runs the playback benchmark in a real X server of its own (Xvfb, no window
# manager), where painting the windows costs what it costs on a desktop:
#   xvfb.sh PLAYBACK-BENCH [benchmark options...]
# For the figures: xvfb.sh build/bench/playback/playback_bench --benchmark_filter=PlayPlaylistPeriod
set -euo pipefail

bench=$1
shift
if ! command -v Xvfb >/dev/null; then
    echo "SKIP: needs Xvfb (package xvfb)"
    exit 77
fi
scratch=$(mktemp -d)
xvfb=
finish() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap finish EXIT

# The server picks a free display and names it once it accepts clients.
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for ((tries = 0; tries < 600; tries++)); do
    grep -qx '[0-9][0-9]*' "$scratch/display" && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$scratch/display")
mkdir -m 700 "$scratch/runtime"
export DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$scratch/runtime
"$bench" "$@"
