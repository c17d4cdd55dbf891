# What a package needs before someone can hand it on or put it in an archive:
# its licence, Debian's hardening, lintian with every informational tag, the
# desktop and software-centre metadata, the manual page against --help, the
# service template's sandbox, the windows as a desktop sees them, the first
# run from the menu, and an install, remove and purge on a fresh root. Sourced by package_test.sh, which sets
# DEB, ROOT, PRIVATE, ART, VERSION, SOURCE_DIR and BUILD_DIR; each check is a
# function of its own, called from there.

# Tags lintian -I may show, each with its reason. "Animation Controll" is the
# caption of a group box in the main window, kept exactly as the window was
# designed; Debian 12's lintian calls it a spelling error, Debian 13's does
# not, so an override in the package would be a mismatched one there.
# "Programm" is German: the web page, built into the program, speaks German
# as the window does.
LINTIAN_ACCEPTED=("spelling-error-in-binary Controll Control [usr/lib/led-matrix-player/Project1]"
    "spelling-error-in-binary Programm Program [usr/lib/led-matrix-player/Project1]")

handing_on_tools() {
    local tool
    for tool in readelf desktop-file-validate appstreamcli dpkg-parsechangelog identify xprop man; do
        command -v "$tool" >/dev/null ||
            skip "needs $tool (packages binutils, desktop-file-utils, appstream, dpkg-dev, imagemagick, x11-utils, man-db)"
    done
}

stop_installed() {
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}

# The MIT licence at the root and in Debian's machine-readable copyright file,
# with the same text.
check_licence() {
    local copyright=$ROOT/usr/share/doc/led-matrix-player/copyright field
    for field in '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
        '^Files: \*$' '^Copyright: .*The LED-matrix player authors$' '^License: MIT$'; do
        grep -q "$field" "$copyright" || fail "copyright lacks a line matching $field"
    done
    grep -q '^Copyright (c) .* The LED-matrix player authors$' "$SOURCE_DIR/LICENSE" || fail "LICENSE names no holder"
    # The licence text: LICENSE from its permission line on, against the
    # copyright file's indented paragraph ("." for an empty line).
    sed -n '/^Permission is hereby granted/,$p' "$SOURCE_DIR/LICENSE" >"$ART/licence.expected"
    sed -n '/^License: MIT$/,$p' "$copyright" | sed -n '/^ Permission/,$p' | sed 's/^ //; s/^\.$//' >"$ART/licence.packaged"
    diff -u "$ART/licence.expected" "$ART/licence.packaged" >"$ART/licence.diff" ||
        fail "the copyright file's licence text differs from LICENSE: $(cat "$ART/licence.diff")"
}

# Every tag lintian shows with informational tags on is a failure, unless
# accepted above; a hardening tag is named as such.
check_lintian_clean() {
    # It ends non-zero on an error tag, which the list below fails on; without
    # one, that means lintian itself failed.
    lintian -I --tag-display-limit 0 "$DEB" >"$ART/lintian-info.txt" 2>&1 ||
        grep -q '^E: ' "$ART/lintian-info.txt" || fail "lintian failed: $(tail -n 20 "$ART/lintian-info.txt")"
    local tags accepted tag
    tags=$(grep -E '^[EWIXP]: ' "$ART/lintian-info.txt" || true)
    for accepted in "${LINTIAN_ACCEPTED[@]}"; do
        tags=$(grep -vF ": $accepted" <<<"$tags" || true)
    done
    tag=$(grep -E ': hardening-no-' <<<"$tags" || true)
    [[ -z $tag ]] || fail "the binaries lack Debian's hardening: $tag"
    [[ -z $tags ]] || fail "lintian -I reports: $tags"
}

# The binaries as installed: immediate binding, read-only relocations, a
# position-independent programs, the stack protector, and fortified calls;
# every source of the card library was compiled with the hardening flags. (Here-strings,
# not pipes: grep -q ends early, and under pipefail readelf's broken pipe
# would count as a miss.)
check_hardening() {
    local binary dynamic
    for binary in "$PRIVATE/Project1" "$ROOT/usr/bin/led-matrix-movie" "$PRIVATE/libk8055d.so"; do
        dynamic=$(readelf -d -W "$binary")
        grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$binary is not bound at once (BIND_NOW)"
        grep -q GNU_RELRO <<<"$(readelf -l -W "$binary")" || fail "$binary has no GNU_RELRO segment"
        grep -q ' __stack_chk_fail' <<<"$(readelf --dyn-syms -W "$binary")" || fail "$binary has no stack protector"
    done
    for binary in "$PRIVATE/Project1" "$ROOT/usr/bin/led-matrix-movie"; do
        grep -q 'Type: *DYN' <<<"$(readelf -h "$binary")" || fail "$binary is not position-independent"
        grep -q '(FLAGS_1).*PIE' <<<"$(readelf -d -W "$binary")" || fail "$binary is not marked PIE"
        grep -Eq ' __[a-z_]+_chk(@| |$)' <<<"$(readelf --dyn-syms -W "$binary")" ||
            fail "$binary calls no fortified function"
    done
    # The card library's few calls may all be proven safe at compile time, so
    # that none turns into a _chk call: its compile lines must carry the flags.
    local unit line
    for unit in drivers/k8055d/k8055d.cpp drivers/k8055d/UsbTransport.cpp drivers/k8055d/Driver.cpp src/Project1.cpp; do
        line=$(grep -F "\"file\": \"$SOURCE_DIR/$unit\"" -B 3 "$BUILD_DIR/compile_commands.json" | grep '"command"' || true)
        [[ -n $line ]] || fail "no compile command of $unit in $BUILD_DIR/compile_commands.json"
        for flag in -D_FORTIFY_SOURCE= -fstack-protector-strong -Werror=format-security; do
            grep -qF -- "$flag" <<<"$line" || fail "$unit was compiled without $flag"
        done
    done
}

# The system template's sandbox as the service manager rates it: an exposure
# of 4.0 at most (it was 8.4 without one), and none of the settings that
# would keep the player from the card's USB bus.
check_sandbox() {
    local unit=$1 report score
    report=$ART/units/$(basename "$unit").security
    systemd-analyze security --offline=yes --threshold=40 "$unit" >"$report" 2>&1 ||
        fail "the template's sandbox is rated above 4.0: $(tail -n 1 "$report")"
    score=$(sed -n 's/^.*Overall exposure level for [^:]*: \([0-9.]*\) .*$/\1/p' "$report")
    [[ -n $score ]] || fail "no exposure level in $report"
    awk -v s="$score" 'BEGIN { exit !(s <= 4.0) }' || fail "the template's sandbox is rated $score, above 4.0"
    note "the template's sandbox is rated $score"
    ! grep -Eq '^(PrivateDevices|DevicePolicy)=' "$unit" || fail "the template hides devices, the card's bus among them"
}

# The installed template started for real, sandbox and all, where systemd
# runs the machine: it starts (ready once it has pressed "Play Playlist"),
# says what it does, and stops with success.
check_template_started() {
    if [[ ! -d /run/systemd/system ]]; then
        note "systemd does not run this machine (no /run/systemd/system): the template is not started for real"
        return
    fi
    local folder=/srv/matrixtest unit status
    rm -rf "$folder"
    cp -r /usr/share/led-matrix-player/examples "$folder"
    chmod -R a+rX "$folder"
    unit="led-matrix-player@$(systemd-escape --path "$folder").service"
    systemctl start "$unit" || fail "$unit did not start: $(journalctl -u "$unit" -n 20 --no-pager)"
    unit_says_what_it_does() {
        status=$(systemctl show -p StatusText --value "$unit")
        [[ $status == "Playing entry "* || $status == "Card 0 not found, trying again before each round" ]]
    }
    poll 60 "a status of $unit" unit_says_what_it_does
    note "$unit says: $status"
    systemctl stop "$unit"
    [[ $(systemctl show -p Result --value "$unit") == success ]] ||
        fail "$unit did not stop cleanly: $(journalctl -u "$unit" -n 20 --no-pager)"
    rm -rf "$folder"
}

# The menu entry and the software-centre entry as the desktop reads them.
check_desktop_metadata() {
    local desktop=$ROOT/usr/share/applications/led-matrix-player.desktop
    local metainfo=($ROOT/usr/share/metainfo/*.metainfo.xml)
    [[ ${#metainfo[@]} == 1 && -f ${metainfo[0]} ]] || fail "not one metainfo file: ${metainfo[*]}"
    desktop-file-validate "$desktop" >"$ART/desktop-file-validate.txt" 2>&1 ||
        fail "desktop-file-validate: $(cat "$ART/desktop-file-validate.txt")"
    appstreamcli validate --no-net "${metainfo[0]}" >"$ART/appstream-validate.txt" 2>&1 ||
        fail "appstreamcli validate: $(cat "$ART/appstream-validate.txt")"
    local xml
    xml=$(cat "${metainfo[0]}")
    local id
    id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' <<<"$xml")
    [[ $(basename "${metainfo[0]}") == "$id.metainfo.xml" ]] || fail "metainfo file $(basename "${metainfo[0]}") for id $id"
    grep -qF '<launchable type="desktop-id">led-matrix-player.desktop</launchable>' <<<"$xml" ||
        fail "the metainfo does not launch the desktop entry"
    grep -q '<screenshot type="default">' <<<"$xml" && grep -q '<image>https://' <<<"$xml" || fail "no screenshot"
    local product
    for product in 5500 5501 5502 5503; do
        grep -qF "<modalias>usb:v10CFp${product}d*</modalias>" <<<"$xml" || fail "no modalias for the card 10cf:$product"
    done
    # Releases: the changelog's entries, newest first, with their dates.
    zcat "$ROOT/usr/share/doc/led-matrix-player/changelog.gz" >"$ART/changelog"
    dpkg-parsechangelog -l "$ART/changelog" --all --format rfc822 |
        awk '/^Version: / {v = $2} /^Timestamp: / {print v, $2}' |
        while read -r version stamp; do echo "$version $(date -u -d "@$stamp" +%F)"; done >"$ART/releases.expected"
    sed -n 's|.*<release version="\([^"]*\)" date="\([^"]*\)".*|\1 \2|p' <<<"$xml" >"$ART/releases.packaged"
    [[ -s $ART/releases.expected ]] || fail "no entries read from the changelog"
    diff -u "$ART/releases.expected" "$ART/releases.packaged" >"$ART/releases.diff" ||
        fail "the metainfo's releases differ from the changelog: $(cat "$ART/releases.diff")"
    [[ $(head -n 1 "$ART/releases.packaged") == "$VERSION "* ]] || fail "the newest release is not $VERSION"
    # The icon the entry names, as SVG and at 48 and 128 pixels.
    local size
    [[ -f $ROOT/usr/share/icons/hicolor/scalable/apps/led-matrix-player.svg ]] || fail "no scalable icon"
    for size in 48 128; do
        [[ $(identify -format '%m %wx%h' "$ROOT/usr/share/icons/hicolor/${size}x$size/apps/led-matrix-player.png") == "PNG ${size}x$size" ]] ||
            fail "no ${size}x$size PNG icon"
    done
    grep -qx 'Icon=led-matrix-player' "$desktop" || fail "the desktop entry names another icon"
}

# The manual page: the version in its header, ENVIRONMENT and FILES, and
# exactly the options --help lists.
check_manual_page() {
    local page=$ART/led-matrix-player.1
    zcat "$ROOT/usr/share/man/man1/led-matrix-player.1.gz" >"$page"
    grep -qF "\"led-matrix-player $VERSION\"" <<<"$(head -n 1 "$page")" || fail "the manual page's header lacks the version $VERSION"
    local section
    for section in OPTIONS ENVIRONMENT FILES; do
        grep -qx ".SH $section" "$page" || fail "the manual page has no $section section"
    done
    for variable in QT_QPA_PLATFORM LD_LIBRARY_PATH; do
        grep -q "^\.[BI]R\? $variable" <<<"$(sed -n '/^\.SH ENVIRONMENT$/,/^\.SH /p' "$page")" ||
            fail "ENVIRONMENT does not list $variable"
    done
    man --warnings -l "$page" 2>"$ART/man-warnings.txt" >/dev/null
    [[ ! -s $ART/man-warnings.txt ]] || fail "man warns: $(cat "$ART/man-warnings.txt")"
    # Each tag after .TP in OPTIONS, as it reads: alternating fonts join their
    # words, quotes go, "\-" is "-". Only the option tags, not FOLDER.
    awk '/^\.SH OPTIONS$/ {on = 1; next} /^\.SH / {on = 0}
         on && tag {
             alternate = $1 ~ /^\.(BR|RB|IR|RI|BI|IB)$/
             $1 = ""; sub(/^ /, "")
             gsub(/\\-/, "-")
             if (alternate) { gsub(/" /, ""); gsub(/ "/, ""); gsub(/"/, "") } else gsub(/"/, "")
             print; tag = 0; next }
         on && /^\.TP$/ {tag = 1}' "$page" | grep '^-' | sort >"$ART/options.man"
    QT_QPA_PLATFORM=offscreen "$ROOT/usr/bin/led-matrix-player" --help 2>/dev/null |
        awk '/^  -/ {sub(/^  /, ""); sub(/  .*/, ""); gsub(/[<>]/, ""); print}' | sort >"$ART/options.help"
    [[ -s $ART/options.help ]] || fail "--help lists no option"
    diff -u "$ART/options.help" "$ART/options.man" >"$ART/options.diff" ||
        fail "the manual page's options differ from --help: $(cat "$ART/options.diff")"
}

# The installed program's two windows as a desktop sees them: the class the
# menu entry names, so task bars match them to it, and the icon.
check_window_identity() {
    local class window
    class=$(sed -n 's/^StartupWMClass=//p' "$ROOT/usr/share/applications/led-matrix-player.desktop")
    [[ -n $class ]] || fail "the desktop entry names no StartupWMClass"
    start_installed "$ART/demo" windows --matrix
    wait_for_form
    wait_for_matrix
    for window in "$WIN" "$MATRIX"; do
        grep -qF "\"$class\"" <<<"$(xprop -id "$window" WM_CLASS)" ||
            fail "window $window is of class $(xprop -id "$window" WM_CLASS), the desktop entry names $class"
        grep -q 'Icon (128 x 128)' <<<"$(xprop -id "$window" _NET_WM_ICON)" || fail "window $window shows no 128-pixel icon"
    done
    stop_installed
}

chooser_gone() { window_gone "No playlist.xml in .*" || ! program_running; }

# press_in_chooser WINDOW KEY: the key, typed into the folder chooser with the
# keyboard focus on it (there is no window manager to give it), once more if
# the chooser is still there after a while.
press_in_chooser() {
    local tries deadline
    for tries in 1 2 3; do
        xdotool windowfocus --sync "$1" key "$2" >/dev/null 2>&1 || true
        deadline=$((SECONDS + 10))
        until chooser_gone || ((SECONDS >= deadline)); do sleep 0.1; done
        chooser_gone && return
    done
    fail "the folder chooser took no $2"
}

# Started from the menu in a home without a playlist: the demo is copied into
# the home, the chooser opens there, and choosing it plays the demo; the
# copy is the user's to edit. Cancelling ends the program with 0.
check_first_run() {
    local home=$ART/home menu_command
    mkdir -p "$home"
    menu_command=$(sed -n "s/^Exec=//p" "$ROOT/usr/share/applications/led-matrix-player.desktop")
    [[ $menu_command == "led-matrix-player --choose-folder %f" ]] || fail "the menu starts: $menu_command"
    HOME=$home start_installed "$home" first-run --choose-folder
    wait_for_window "No playlist.xml in $home: choose the folder that holds the playlist"
    shot first-run-chooser
    [[ -f $home/led-matrix-demo/playlist.xml ]] || fail "no copy of the demo in the home"
    diff -r "$ROOT/usr/share/led-matrix-player/examples" "$home/led-matrix-demo" >/dev/null ||
        fail "the home's copy differs from the installed demo"
    [[ -w $home/led-matrix-demo/playlist.xml && $(stat -c %U "$home/led-matrix-demo/playlist.xml") == "$(id -un)" ]] ||
        fail "the demo's copy is not the user's to edit"
    press_in_chooser "$FOUND" Return
    wait_for_form
    [[ $(readlink "/proc/$APP_PID/cwd") == "$home/led-matrix-demo" ]] ||
        fail "the program plays in $(readlink "/proc/$APP_PID/cwd"), not in the demo's copy"
    stop_installed
    # A second start offers the same copy, and a cancel ends the program with 0.
    echo '<playlist><header><name>mine</name></header></playlist>' >"$home/led-matrix-demo/playlist.xml"
    HOME=$home start_installed "$home" second-run --choose-folder
    wait_for_window "No playlist.xml in $home: choose the folder that holds the playlist"
    grep -q mine "$home/led-matrix-demo/playlist.xml" || fail "the user's copy of the demo was overwritten"
    press_in_chooser "$FOUND" Escape
    wait_for_exit 30
    ((EXIT_CODE == 0)) || fail "cancelling the chooser ended the program with $EXIT_CODE"
}

# Install, remove and purge on a fresh root: the package's files come and go,
# the maintainer scripts run, and afterwards nothing of the package is left,
# while the user's own files stay.
check_install_remove_purge() {
    local fresh=$ART/fresh
    mkdir -p "$fresh/var/lib/dpkg/info" "$fresh/var/lib/dpkg/updates" "$fresh/var/lib/dpkg/triggers" "$fresh/var/log"
    touch "$fresh/var/lib/dpkg/status" "$fresh/var/lib/dpkg/available"
    mkdir -p "$fresh/home/user/led-matrix-demo"
    echo '<playlist/>' >"$fresh/home/user/led-matrix-demo/playlist.xml"
    # dpkg's own records change with every run; everything else must not.
    fresh_tree() { (cd "$fresh" && find . -path ./var/lib/dpkg -prune -o -path ./var/log -prune -o -print | sort); }
    fresh_tree >"$ART/fresh-before.txt"
    local dpkg=(dpkg --root="$fresh" --force-script-chrootless --force-depends --force-not-root --log=/dev/null)
    "${dpkg[@]}" --install "$DEB" >"$ART/fresh-install.log" 2>&1 || fail "dpkg --install: $(cat "$ART/fresh-install.log")"
    [[ $("${dpkg[@]}" --status led-matrix-player 2>/dev/null | sed -n 's/^Status: //p') == "install ok installed" ]] ||
        fail "not installed: $("${dpkg[@]}" --status led-matrix-player 2>&1)"
    local file
    while read -r file; do
        [[ -e $fresh$file || -L $fresh$file ]] || fail "$file is missing after the install"
    done < <("${dpkg[@]}" --listfiles led-matrix-player)
    "${dpkg[@]}" --remove led-matrix-player >"$ART/fresh-remove.log" 2>&1 || fail "dpkg --remove: $(cat "$ART/fresh-remove.log")"
    fresh_tree >"$ART/fresh-removed.txt"
    diff -u "$ART/fresh-before.txt" "$ART/fresh-removed.txt" >"$ART/fresh-removed.diff" ||
        fail "left after remove: $(cat "$ART/fresh-removed.diff")"
    "${dpkg[@]}" --purge led-matrix-player >"$ART/fresh-purge.log" 2>&1 || fail "dpkg --purge: $(cat "$ART/fresh-purge.log")"
    fresh_tree >"$ART/fresh-purged.txt"
    diff -u "$ART/fresh-before.txt" "$ART/fresh-purged.txt" >"$ART/fresh-purged.diff" ||
        fail "left after purge: $(cat "$ART/fresh-purged.diff")"
    ! "${dpkg[@]}" --status led-matrix-player >/dev/null 2>&1 || fail "dpkg still knows the package after purge"
    ! ls "$fresh/var/lib/dpkg/info/led-matrix-player".* >/dev/null 2>&1 || fail "dpkg keeps the package's scripts after purge"
    grep -qx '<playlist/>' "$fresh/home/user/led-matrix-demo/playlist.xml" || fail "the user's own file is gone"
}
