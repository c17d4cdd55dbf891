#!/usr/bin/env bash
# The include check against a copy of the sources with one wrong include of
# each kind planted: each must be named, and the check must fail.
#   planted_test.sh SOURCE-ROOT WORK-FOLDER
set -euo pipefail

SOURCE=$1
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
rm -rf "$WORK"
mkdir -p "$WORK"
cp -r "$SOURCE/src" "$SOURCE/drivers" "$WORK/"

# file | include line | what the report must say
planted=(
    'src/runtime/Planted.h|#include "xml/XMLNode.h"|includes xml/XMLNode.h of xml'
    'src/xml/Planted.cpp|#include "documents/movie.h"|includes documents/movie.h of documents'
    'src/documents/Planted.h|#include "card/WatchedCard.h"|includes card/WatchedCard.h of card'
    'src/card/Planted.cpp|  #  include "player/Unit1.h"|includes player/Unit1.h of player'
    'src/card/Planted2.cpp|#include <xml/Dom.h>|includes <xml/Dom.h> of xml'
    'drivers/k8055d/Planted.cpp|#include "runtime/Exceptions.h"|includes runtime/Exceptions.h of runtime'
    'src/documents/Planted2.cpp|#include <QString>|includes Qt'"'"'s <QString>'
    'drivers/k8055d/Planted2.h|#include <QtCore/QObject>|includes Qt'"'"'s <QtCore/QObject>'
    'src/moviemaker/Planted.cpp|#include <QImage>|includes Qt'"'"'s <QImage>'
    'src/moviemaker/Planted2.h|#include "movietool/MovieTool.h"|includes movietool/MovieTool.h of movietool'
    'src/movietool/Planted.cpp|#include "player/Unit1.h"|includes player/Unit1.h of player'
    'src/player/Planted.cpp|#include "movietool/PictureDecoding.h"|includes movietool/PictureDecoding.h of movietool'
    'src/player/Planted2.h|#include "app/CommandLine.h"|includes app/CommandLine.h of app'
    'src/player/Planted3.cpp|#include "remote/Planted.h"|includes remote/Planted.h of remote'
    'src/remote/Planted.h|#include "player/Unit1.h"|includes player/Unit1.h of player, which remote reaches only through src/player/ControlSurface.h'
    'src/remote/Planted2.cpp|#include <player/PumpWait.h>|includes <player/PumpWait.h> of player, which remote reaches only through src/player/ControlSurface.h'
    'src/remote/Planted3.cpp|#include "app/CommandLine.h"|includes app/CommandLine.h of app'
)
for row in "${planted[@]}"; do
    IFS='|' read -r file line _ <<<"$row"
    mkdir -p "$(dirname "$WORK/$file")"
    printf '%s\n' "$line" >>"$WORK/$file"
done

status=0
bash "$HERE/check_includes.sh" "$WORK" >"$WORK/report.txt" 2>&1 || status=$?
cat "$WORK/report.txt"
((status == 1)) || { echo "FAIL: the check ended with $status, expected 1"; exit 1; }
for row in "${planted[@]}"; do
    IFS='|' read -r file _ said <<<"$row"
    grep -qF "$file: $said" "$WORK/report.txt" || { echo "FAIL: not reported: $file ($said)"; exit 1; }
done
(($(grep -c '^src/\|^drivers/' "$WORK/report.txt") == ${#planted[@]})) ||
    { echo "FAIL: more reported than planted"; exit 1; }
echo "every planted include is reported"
