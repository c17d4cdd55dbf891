#!/usr/bin/env bash
# The cross-built package installed as a user of that architecture installs it:
#   install_check.sh ARCH QEMU-ARCH CPACK-CONFIG VERSION TRACE-CARD SOURCE-DIR ARTIFACT-FOLDER
# A Debian root of ARCH (arm64, armhf) of this machine's release is
# bootstrapped fresh (debootstrap, its second stage under qemu-user), the
# package built with CPack from this build is installed there with apt, which
# brings its dependencies from the archive, and the installed command plays
# the installed demo with no display for 10 s, with the recording card library
# (tests/e2e/TraceCard.c, built for ARCH) in place of the installed one. Its
# card trace must hold whole frames of the demo in the playlist's order, then
# the dark frame of a stop; a SIGTERM must end it with 0. Runs as root, with
# qemu's handler registered for the time of the check (with_qemu.sh).
# Everything it makes stays in ARTIFACT-FOLDER; the bootstrapped root, as
# debootstrap left it, is kept there as root.tar and unpacked afresh by the
# next run of the same build.
set -euo pipefail

ARCH=$1
QEMU_ARCH=$2
CPACK_CONFIG=$3
VERSION=$4
TRACE_CARD=$5
SOURCE_DIR=$6
ART=$7
HERE=$(cd "$(dirname "$0")" && pwd)
PLAY_SECONDS=10

note() { echo "[$(date +%T)] $*"; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

((EUID == 0)) || skip "installs into a root of its own with chroot, which needs root"
for tool in debootstrap chroot cpack dpkg-deb "qemu-$QEMU_ARCH-static"; do
    command -v "$tool" >/dev/null || skip "needs $tool (packages debootstrap, cmake, dpkg-dev, qemu-user-static)"
done
[[ $ART == /*/test-artifacts/* ]] || fail "unexpected artifact folder $ART"
[[ -f $TRACE_CARD ]] || fail "$TRACE_CARD is not built"

# Under with_qemu.sh, the root's programs run as if they were this machine's.
if [[ -z ${INSTALL_CHECK_UNDER_QEMU:-} ]]; then
    INSTALL_CHECK_UNDER_QEMU=1 exec "$HERE/with_qemu.sh" "$QEMU_ARCH" "$0" "$@"
fi

ROOT=$ART/root
MOUNTS=()
unmount_all() {
    local i
    for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do umount "${MOUNTS[i]}" || umount -l "${MOUNTS[i]}" || true; done
    MOUNTS=()
}
PLAYER=
cleanup() {
    [[ -z $PLAYER ]] || kill -KILL "$PLAYER" 2>/dev/null || true
    unmount_all
}
trap cleanup EXIT
in_root() { chroot "$ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
stage() {
    note "$1"
    STAGE_START=$SECONDS
}
took() { note "  took $((SECONDS - STAGE_START)) s"; }

# A run that was killed may have left its mounts in the root: undone first,
# and nothing is ever removed through one.
awk -v root="$ROOT/" 'index($2, root) == 1 {print $2}' /proc/self/mounts | sort -r | while read -r mount; do
    umount -l "$mount"
done
mkdir -p "$ART"
find "$ART" -mindepth 1 -maxdepth 1 ! -name root.tar -exec rm -rf --one-file-system {} +
mkdir -p "$ART/cpack" "$ROOT"

note "building the package"
cpack -G DEB --config "$CPACK_CONFIG" -B "$ART/cpack" >"$ART/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$ART/cpack.log")"
DEB=$ART/cpack/led-matrix-player_${VERSION}_$ARCH.deb
[[ -f $DEB ]] || fail "no $DEB; cpack made: $(ls "$ART/cpack")"
[[ $(dpkg-deb --field "$DEB" Architecture) == "$ARCH" ]] || fail "the package is for $(dpkg-deb --field "$DEB" Architecture)"

# The release this machine runs, from the archive it installs from: the
# package's dependencies were computed against its libraries.
SUITE=$(. /etc/os-release && echo "$VERSION_CODENAME")
[[ -n $SUITE ]] || fail "/etc/os-release names no release"
mapfile -t ARCHIVES < <(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' \
    'Identifier: Packages' "Architecture: $ARCH" | grep -E "^[^ ]+ $SUITE(-[a-z]+)? " | sort -u)
((${#ARCHIVES[@]} > 0)) || fail "apt knows no archive of $SUITE for $ARCH (dpkg --add-architecture $ARCH; apt-get update)"
MIRROR=$(printf '%s\n' "${ARCHIVES[@]}" | awk -v suite="$SUITE" '$2 == suite {print $1; exit}')
[[ -n $MIRROR ]] || fail "no archive holds $SUITE itself: ${ARCHIVES[*]}"

if [[ -f $ART/root.tar ]]; then
    stage "unpacking the $SUITE $ARCH root bootstrapped before"
    tar -C "$ROOT" -xf "$ART/root.tar"
    took
else
    stage "bootstrapping a $SUITE $ARCH root from $MIRROR"
    debootstrap --arch="$ARCH" --variant=minbase --foreign "$SUITE" "$ROOT" "$MIRROR" >"$ART/debootstrap.log" 2>&1 ||
        fail "debootstrap failed: $(tail -n 20 "$ART/debootstrap.log")"
    took
    # dpkg need not sync each file to disk in a root thrown away after the
    # check; under emulation that saves minutes.
    echo force-unsafe-io >"$ROOT/etc/dpkg/dpkg.cfg.d/unsafe-io"
    stage "its second stage, under qemu-user"
    chroot "$ROOT" /debootstrap/debootstrap --second-stage >>"$ART/debootstrap.log" 2>&1 ||
        fail "debootstrap's second stage failed: $(tail -n 20 "$ART/debootstrap.log")"
    took
    tar -C "$ROOT" -cf "$ART/root.tar" .
fi
[[ $(in_root dpkg --print-architecture) == "$ARCH" ]] || fail "the root is not of $ARCH"

# apt there as here: the same archives of the release, the same settings for
# reaching them. No service starts in a root.
printf 'deb %s\n' "${ARCHIVES[@]}" >"$ROOT/etc/apt/sources.list"
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|https?::Proxy)' >"$ROOT/etc/apt/apt.conf.d/90host" || true
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d"
chmod 755 "$ROOT/usr/sbin/policy-rc.d"
# debootstrap made the root's few device nodes; only /proc is mounted, so
# that a check ended by force leaves nothing of this machine inside the root.
mount -t proc proc "$ROOT/proc" && MOUNTS+=("$ROOT/proc")

stage "installing the package and its dependencies with apt in the root"
cp "$DEB" "$ROOT/tmp/"
in_root apt-get update >"$ART/apt.log" 2>&1 || fail "apt-get update failed: $(tail -n 20 "$ART/apt.log")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "/tmp/$(basename "$DEB")" \
    >>"$ART/apt.log" 2>&1 || fail "apt-get install failed: $(tail -n 20 "$ART/apt.log")"
[[ $(in_root dpkg-query -W -f='${Status} ${Version}' led-matrix-player) == "install ok installed $VERSION" ]] ||
    fail "not installed: $(in_root dpkg-query -W led-matrix-player 2>&1)"
took
[[ $(in_root /usr/bin/led-matrix-player --version) == *" $VERSION" ]] ||
    fail "the installed command says: $(in_root /usr/bin/led-matrix-player --version 2>&1)"

# The recording card library takes the installed one's place, moved aside as
# dpkg knows to, so the installed command finds it beside itself.
PRIVATE=/usr/lib/led-matrix-player
in_root dpkg-divert --quiet --local --rename --divert "$PRIVATE/libk8055d.so.real" --add "$PRIVATE/libk8055d.so"
cp "$TRACE_CARD" "$ROOT$PRIVATE/libk8055d.so"

stage "playing the installed demo for $PLAY_SECONDS s with no display"
DEMO=/usr/share/led-matrix-player/examples
TRACE=$ART/card-trace.txt
# chroot itself in the background, so that its process, which becomes the
# program's, is the one signalled.
chroot "$ROOT" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root E2E_CARD_TRACE=/tmp/card-trace.txt \
    /usr/bin/led-matrix-player --play "$DEMO" >"$ART/play.log" 2>&1 &
PLAYER=$!
sleep "$PLAY_SECONDS"
kill -0 "$PLAYER" 2>/dev/null || fail "the program ended by itself: $(cat "$ART/play.log")"
kill -TERM "$PLAYER"
code=0
wait "$PLAYER" || code=$?
PLAYER=
took
cp "$ROOT/tmp/card-trace.txt" "$TRACE" 2>/dev/null || fail "no card trace; the program said: $(cat "$ART/play.log")"
((code == 0)) || fail "SIGTERM ended the program with $code: $(cat "$ART/play.log")"
! grep -q 'Exception' "$ART/play.log" || fail "a failure was reported: $(cat "$ART/play.log")"

# What the card must have got: the card opened, then the demo's frames in the
# playlist's order (each entry played 1 + replay times), as many as were
# whole; then, after the signal, every column dark.
WORK=$ART/demo
cp -r "$ROOT$DEMO" "$WORK"
# shellcheck source=../e2e/fixtures.sh
source "$SOURCE_DIR/tests/e2e/fixtures.sh"
FRAME_LINES_PER_FRAME=$((18 * 6))
lines=$(($(wc -l <"$TRACE") - 1))
frames=$((lines / FRAME_LINES_PER_FRAME - 1))
((lines % FRAME_LINES_PER_FRAME == 0 && frames >= 1)) ||
    fail "the trace holds no whole frames: $lines lines after the first (see $TRACE)"
EXPECTED=$ART/card-trace.expected
echo "open 0" >"$EXPECTED"
mapfile -t ENTRIES < <(paste -d ' ' <(sed -n 's|.*<path>\(.*\)</path>.*|\1|p' "$WORK/playlist.xml") \
    <(sed -n '/<ani>/,/<\/ani>/s|.*<replay>\(.*\)</replay>.*|\1|p' "$WORK/playlist.xml"))
((${#ENTRIES[@]} > 0)) || fail "no entries read from the demo's playlist"
for entry in "${ENTRIES[@]}"; do read_movie "${entry% *}"; done
written=0
while ((written < frames)); do
    for entry in "${ENTRIES[@]}"; do
        movie=${entry% *}
        for ((play = 0; play <= ${entry#* }; play++)); do
            for ((n = 0; n < FRAME_TOTAL[$movie] && written < frames; n++, written++)); do
                expect_frames "$movie" "$n"
            done
        done
    done
done
for ((column = 0; column < 18; column++)); do
    printf 'word 0\nanalog 1 255\nanalog 2 255\nanalog 1 0\nanalog 2 0\nword 0\n' >>"$EXPECTED"
done
diff -u "$EXPECTED" "$TRACE" >"$ART/card-trace.diff" ||
    fail "the card got other calls than $frames whole frames of the demo and a dark one: $(head -n 40 "$ART/card-trace.diff")"
note "played $frames whole frames of the demo, then went dark, and ended with 0 on SIGTERM"
unmount_all
note "passed"
