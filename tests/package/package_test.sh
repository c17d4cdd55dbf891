#!/usr/bin/env bash
# The .deb of this build:
#   package_test.sh CPACK-CONFIG VERSION SOURCE-DIR BUILD-DIR ARTIFACT-FOLDER
# Everything it makes (the package, the unpacked root, lintian's and the
# program's output, screenshots) stays in ARTIFACT-FOLDER for inspection.
set -euo pipefail

CPACK_CONFIG=$1
VERSION=$2
SOURCE_DIR=$3
BUILD_DIR=$4
ART=$5
HERE=$(cd "$(dirname "$0")" && pwd)
# The window steps of the real-window scenarios: display, polls, clicks.
# shellcheck source=../e2e/harness.sh
source "$HERE/../e2e/harness.sh"
# shellcheck source=handing_on.sh
source "$HERE/handing_on.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file lintian Xvfb xdotool xwininfo import systemd-analyze; do
    command -v "$tool" >/dev/null ||
        skip "needs $tool (packages dpkg-dev, file, lintian, xvfb, xdotool, x11-utils, imagemagick, systemd)"
done
handing_on_tools
[[ $ART == /*/test-artifacts/* ]] || fail "unexpected artifact folder $ART"
rm -rf "$ART"
mkdir -p "$ART/cpack" "$ART/control" "$ART/shots"
ROOT=$ART/root
PRIVATE=$ROOT/usr/lib/led-matrix-player

note "building the package"
cpack -G DEB --config "$CPACK_CONFIG" -B "$ART/cpack" >"$ART/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$ART/cpack.log")"
ARCH=$(dpkg --print-architecture)
DEB=$ART/cpack/led-matrix-player_${VERSION}_$ARCH.deb
[[ -f $DEB ]] || fail "no $DEB; cpack made: $(ls "$ART/cpack")"

# Every file the package holds, and nothing else: the program and its card
# library in a private folder, the command as a link, what the desktop, udev
# and man need, and the documentation with the demo.
dpkg-deb --fsys-tarfile "$DEB" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' | sort >"$ART/files.txt"
sort >"$ART/files.expected" <<'LIST'
/usr
/usr/bin
/usr/bin/led-matrix-movie
/usr/bin/led-matrix-player
/usr/lib
/usr/lib/led-matrix-player
/usr/lib/led-matrix-player/Project1
/usr/lib/led-matrix-player/libk8055d.so
/usr/lib/systemd
/usr/lib/systemd/system
/usr/lib/systemd/system/led-matrix-player@.service
/usr/lib/systemd/user
/usr/lib/systemd/user/led-matrix-player.service
/usr/lib/udev
/usr/lib/udev/rules.d
/usr/lib/udev/rules.d/60-k8055d.rules
/usr/share
/usr/share/applications
/usr/share/applications/led-matrix-player.desktop
/usr/share/doc
/usr/share/doc/led-matrix-player
/usr/share/doc/led-matrix-player/README.md
/usr/share/doc/led-matrix-player/changelog.gz
/usr/share/doc/led-matrix-player/copyright
/usr/share/doc/led-matrix-player/docs
/usr/share/doc/led-matrix-player/docs/matrix-scroller.png
/usr/share/doc/led-matrix-player/docs/matrix-window.png
/usr/share/doc/led-matrix-player/docs/web-page-desktop.png
/usr/share/doc/led-matrix-player/docs/web-page-phone.png
/usr/share/doc/led-matrix-player/docs/window-playing.png
/usr/share/doc/led-matrix-player/examples
/usr/share/icons
/usr/share/icons/hicolor
/usr/share/icons/hicolor/128x128
/usr/share/icons/hicolor/128x128/apps
/usr/share/icons/hicolor/128x128/apps/led-matrix-player.png
/usr/share/icons/hicolor/48x48
/usr/share/icons/hicolor/48x48/apps
/usr/share/icons/hicolor/48x48/apps/led-matrix-player.png
/usr/share/icons/hicolor/scalable
/usr/share/icons/hicolor/scalable/apps
/usr/share/icons/hicolor/scalable/apps/led-matrix-player.svg
/usr/share/led-matrix-player
/usr/share/led-matrix-player/examples
/usr/share/led-matrix-player/examples/playlist.xml
/usr/share/led-matrix-player/examples/rain.xml
/usr/share/led-matrix-player/examples/scroll.xml
/usr/share/led-matrix-player/examples/wave.xml
/usr/share/man
/usr/share/man/man1
/usr/share/man/man1/led-matrix-movie.1.gz
/usr/share/man/man1/led-matrix-player.1.gz
/usr/share/metainfo
/usr/share/metainfo/example.c_seed_788395e7.LedMatrixPlayer.metainfo.xml
LIST
diff -u "$ART/files.expected" "$ART/files.txt" >"$ART/files.diff" ||
    fail "the package's files differ from the expected list:
$(cat "$ART/files.diff")"

# Control fields: name and version from the build; the dependencies computed
# from the binaries name the libraries the program and the card library link.
field() { dpkg-deb --field "$DEB" "$1"; }
[[ $(field Package) == led-matrix-player ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$VERSION" ]] || fail "Version: $(field Version), the build says $VERSION"
[[ $(field Architecture) == "$ARCH" ]] || fail "Architecture: $(field Architecture)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
DEPENDS=$(field Depends)
note "Depends: $DEPENDS"
DEPENDED=$(tr ',|' '\n\n' <<<"$DEPENDS" | sed 's/(.*//; s/ //g')
# Exactly the window's font and the packages of the libraries the binaries
# link (libsystemd for the service protocol, Qt D-Bus for the desktop's media
# controls; libmicrohttpd, its TLS library GnuTLS and Qt's network library for
# the web page), nothing more: the card library reaches the card through
# libusb alone, no hidapi and nothing the tests emulate the bus with. Debian 13
# renamed some of them with a t64 suffix.
EXPECTED_DEPENDS="fonts-freefont-ttf libc6 libgcc-s1 libgnutls30 libmicrohttpd12 libpugixml1v5 libqt6core6 libqt6dbus6 libqt6gui6 libqt6network6 libqt6widgets6 libstdc++6 libsystemd0 libusb-1.0-0"
DEPENDED_NAMES=$(sed 's/t64$//' <<<"$DEPENDED" | sort -u | xargs)
[[ $DEPENDED_NAMES == "$EXPECTED_DEPENDS" ]] ||
    fail "Depends names $DEPENDED_NAMES, expected $EXPECTED_DEPENDS: $DEPENDS"
# Nothing links Qt's X11 plug-in, yet the window needs it; on Debian 12 and 13
# it comes with Qt's GUI library.
XCB_PLUGIN_OWNER=$(dpkg-query --search '*/qt6/plugins/platforms/libqxcb.so' | sed 's/[:,].*//')
grep -Fqx "$XCB_PLUGIN_OWNER" <<<"$DEPENDED" || fail "Depends lacks $XCB_PLUGIN_OWNER, which holds Qt's X11 plug-in: $DEPENDS"

dpkg-deb -x "$DEB" "$ROOT"
dpkg-deb -e "$DEB" "$ART/control"
for script in postinst postrm; do
    [[ -x $ART/control/$script ]] || fail "$script is missing or not executable"
    sh -n "$ART/control/$script" || fail "$script is no valid shell script"
done
# Nothing may point back into the tree it was built from. (A path with its
# slash: a clone at /project would otherwise match AppStream's
# </project_license>.)
if grep -rlaF -e "$SOURCE_DIR/" -e "$BUILD_DIR" "$ROOT" "$ART/control" >"$ART/build-paths.txt"; then
    fail "files name the build tree: $(cat "$ART/build-paths.txt")"
fi
[[ $(readlink "$ROOT/usr/bin/led-matrix-player") == ../lib/led-matrix-player/Project1 ]] ||
    fail "the command links to $(readlink "$ROOT/usr/bin/led-matrix-player")"
[[ $(readlink "$ROOT/usr/share/doc/led-matrix-player/examples") == ../../led-matrix-player/examples ]] ||
    fail "the documentation's examples link to $(readlink "$ROOT/usr/share/doc/led-matrix-player/examples")"
# Every picture the README shows is installed beside it.
while read -r picture; do
    [[ -f $ROOT/usr/share/doc/led-matrix-player/$picture ]] || fail "README's picture $picture is not installed"
done < <(grep -o '](docs/[^)]*\.png)' "$SOURCE_DIR/README.md" | sed 's/^](//; s/)$//')

note "licence, hardening, desktop metadata, manual page"
check_licence
check_hardening
check_desktop_metadata
check_manual_page

# The service units as the service manager reads them. The command they start
# is checked above; here it is the unpacked one, since the package is not
# installed. A warning fails as well as an error.
note "systemd-analyze verify"
mkdir -m 700 "$ART/units" "$ART/units/runtime"
verify_unit() {
    local unit=$1 as=$2
    shift 2
    sed "s|/usr/bin/led-matrix-player|$ROOT/usr/bin/led-matrix-player|" "$unit" >"$ART/units/$as"
    XDG_RUNTIME_DIR=$ART/units/runtime systemd-analyze "$@" --man=no verify "$ART/units/$as" \
        >"$ART/units/$as.log" 2>&1 || fail "systemd-analyze verify $as failed: $(cat "$ART/units/$as.log")"
    [[ ! -s $ART/units/$as.log ]] || fail "systemd-analyze verify $as warns: $(cat "$ART/units/$as.log")"
}
verify_unit "$ROOT/usr/lib/systemd/user/led-matrix-player.service" led-matrix-player.service --user
verify_unit "$ROOT/usr/lib/systemd/system/led-matrix-player@.service" led-matrix-player@srv-matrix.service
grep -qx 'ExecStart=/usr/bin/led-matrix-player --play $LED_MATRIX_OPTIONS ${LED_MATRIX_FOLDER}' \
    "$ROOT/usr/lib/systemd/user/led-matrix-player.service" || fail "the user unit does not start --play with its options"
grep -qx 'ExecStart=/usr/bin/led-matrix-player --play $LED_MATRIX_OPTIONS %f' \
    "$ROOT/usr/lib/systemd/system/led-matrix-player@.service" || fail "the template does not start --play with its options"
grep -qx 'SupplementaryGroups=plugdev' "$ROOT/usr/lib/systemd/system/led-matrix-player@.service" ||
    fail "the system template does not reach the card through plugdev"
check_sandbox "$ART/units/led-matrix-player@srv-matrix.service"

note "lintian"
check_lintian_clean

# apt can install it on this release as it stands: every dependency known, at
# a version there is.
note "apt-get install --simulate"
apt-get install --simulate --no-install-recommends "$DEB" >"$ART/apt-simulate.txt" 2>&1 ||
    fail "apt cannot install the package: $(tail -n 20 "$ART/apt-simulate.txt")"

# Installed, removed and purged for real, maintainer scripts and all, where
# the test may change the machine's packages (as root, as in CI on a fresh root).
package_status() { dpkg-query -W -f='${Status}' led-matrix-player 2>/dev/null || true; }
package_absent() { [[ -z $(package_status) || $(package_status) == "unknown ok not-installed" ]]; }
apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=600 --no-install-recommends "$@" \
        >>"$ART/apt.log" 2>&1
}
# Those of FILES... that are on disk.
on_disk() {
    local file
    for file in "$@"; do
        [[ -e $file || -L $file ]] && echo "$file"
    done
    return 0
}
if ((EUID != 0)); then
    note "not root: the package is not installed, removed and purged for real"
else
    package_absent || fail "led-matrix-player is on this machine already ($(package_status)); purge it to run this test"
    note "installing, removing and purging the package"
    # A failure on the way leaves the machine as it was.
    trap 'apt_get purge led-matrix-player || true' EXIT
    apt_get install "$DEB" || fail "apt-get install failed: $(tail -n 20 "$ART/apt.log")"
    [[ $(package_status) == "install ok installed" ]] || fail "after the install, the package is $(package_status)"
    dpkg-query -L led-matrix-player | grep -vx '/\.' | sort >"$ART/installed-files.txt"
    diff -u "$ART/files.expected" "$ART/installed-files.txt" >"$ART/installed-files.diff" ||
        fail "dpkg lists other files than the package holds: $(cat "$ART/installed-files.diff")"
    mapfile -t INSTALLED <"$ART/installed-files.txt"
    [[ $(on_disk "${INSTALLED[@]}") == "$(printf '%s\n' "${INSTALLED[@]}")" ]] ||
        fail "installed files are missing: $(diff <(on_disk "${INSTALLED[@]}") "$ART/installed-files.txt")"
    OWN=()
    for file in "${INSTALLED[@]}"; do
        [[ -d $file && ! -L $file ]] || OWN+=("$file")
    done
    OWN+=(/usr/lib/led-matrix-player /usr/share/doc/led-matrix-player)
    [[ $(/usr/bin/led-matrix-player --version 2>/dev/null) == *" $VERSION" ]] ||
        fail "the installed command says: $(/usr/bin/led-matrix-player --version 2>&1)"
    check_template_started
    apt_get remove led-matrix-player || fail "apt-get remove failed: $(tail -n 20 "$ART/apt.log")"
    [[ $(package_status) != "install ok installed" ]] || fail "after the removal, the package is still installed"
    [[ -z $(on_disk "${OWN[@]}") ]] || fail "the removal left files behind: $(on_disk "${OWN[@]}")"
    apt_get purge led-matrix-player || fail "apt-get purge failed: $(tail -n 20 "$ART/apt.log")"
    package_absent || fail "after the purge, the package is $(package_status)"
    trap - EXIT
fi
# The installed movie maker writes a movie into a new playlist, with no
# display, as from a shell on the small computer behind the matrix.
mkdir "$ART/made"
(cd "$ART/made" && env -u DISPLAY -u QT_QPA_PLATFORM "$ROOT/usr/bin/led-matrix-movie" text "Hi" -o hi.xml \
    --add-to playlist.xml) >"$ART/made.log" 2>&1 || fail "led-matrix-movie failed: $(cat "$ART/made.log")"
grep -q '<creator>led-matrix-movie</creator>' "$ART/made/hi.xml" || fail "no movie made by led-matrix-movie"
grep -q '<path>hi.xml</path>' "$ART/made/playlist.xml" || fail "no playlist entry made by led-matrix-movie"

# The installed program, started by its command in a copy of the installed
# demo. Its card library is looked up when first used: "Connect" must load the
# one installed beside it, and no other.
mkdir -m 700 "$ART/runtime"
export XDG_RUNTIME_DIR=$ART/runtime QT_QPA_PLATFORM=xcb
unset LD_LIBRARY_PATH
APP_PID=
XVFB_PID=
BIN=$ART/none # nothing for the harness's clean-up to remove
trap cleanup EXIT
start_display

# start_installed FOLDER LOG-NAME [ARGUMENT...]
start_installed() {
    (cd "$1" && exec "$ROOT/usr/bin/led-matrix-player" "${@:3}") >"$ART/$2.log" 2>&1 &
    APP_PID=$!
    note "led-matrix-player started in $1 (pid $APP_PID)"
}

# MAPS becomes the program's memory map; a map that cannot be read fails the
# test rather than passing for one without the library.
read_maps() {
    MAPS=$(cat "/proc/$APP_PID/maps") || fail "cannot read /proc/$APP_PID/maps"
    [[ $MAPS == *" /"* ]] || fail "/proc/$APP_PID/maps names no file: $MAPS"
}

card_library_loaded() {
    read_maps
    grep -qF " $PRIVATE/libk8055d.so" <<<"$MAPS"
}

cp -r "$ROOT/usr/share/led-matrix-player/examples" "$ART/demo"
start_installed "$ART/demo" demo
wait_for_form
shot demo
read_maps
! grep -q 'libk8055d' <<<"$MAPS" || fail "a card library is loaded before its first use"
click_connect
poll 30 "the installed card library in the program" card_library_loaded
if grep 'libk8055d' <<<"$MAPS" | grep -vqF " $PRIVATE/libk8055d.so"; then
    fail "another card library is loaded: $(grep libk8055d <<<"$MAPS")"
fi
stop_installed

# Started through the link, the program still takes its name from its own
# file: reports are titled Project1.
mkdir "$ART/missing-movie"
printf '<playlist><header><name>x</name></header><ani><name>gone</name><path>gone.xml</path><replay>0</replay></ani></playlist>\n' \
    >"$ART/missing-movie/playlist.xml"
start_installed "$ART/missing-movie" missing-movie
wait_for_window Project1
shot report
grep -q '^Project1: ' "$ART/missing-movie.log" || fail "no report named Project1 on standard error (see $ART/missing-movie.log)"
stop_installed

note "the windows as a desktop sees them, the first run from the menu"
check_window_identity
check_first_run

note "install, remove and purge on a fresh root"
check_install_remove_purge
note "passed"
