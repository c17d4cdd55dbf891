#!/usr/bin/env bash
# Fails when a source file under ROOT includes a header of a layer above its
# own: runtime <- xml <- documents <- player, runtime <- card <- player,
# player <- remote <- app, and for the movie maker runtime <- xml <-
# moviemaker <- movietool. Remote control reaches the window only through
# its control surface. The
# card library in drivers/ reaches nothing of src/ (the program finds it at
# run time), and no core layer includes Qt. Every layer's headers sit under
# the one include root src/, so the compiler alone cannot see a wrong one.
#   check_includes.sh ROOT
set -uo pipefail

ROOT=${1:?usage: check_includes.sh ROOT}
cd "$ROOT" || exit 2

# What each layer may include besides itself and the system's headers.
declare -A MAY_INCLUDE=(
    [runtime]=""
    [xml]="runtime"
    [documents]="runtime xml"
    [card]="runtime"
    [player]="runtime xml documents card"
    [remote]="runtime xml documents card moviemaker movietool player"
    [app]="runtime xml documents card player remote"
    [moviemaker]="runtime xml documents"
    [movietool]="runtime xml documents moviemaker"
    [drivers]=""
)
CORE="runtime xml documents card moviemaker drivers"
FOLDERS="runtime xml documents card player remote app moviemaker movietool"
# Where a layer may reach only some headers of another: "LAYER>TARGET" ->
# those headers.
declare -A ONLY_THROUGH=(
    [remote>player]="src/player/ControlSurface.h"
)

faults=0
fault() {
    echo "$1: $2" >&2
    faults=$((faults + 1))
}

# layer_of PATH: LAYER becomes the layer a file or header path belongs to,
# or nothing. (Variables, not output: a subshell per include is slow.)
layer_of() {
    LAYER=
    case $1 in
        drivers/*) LAYER=drivers ;;
        src/*/*) LAYER=${1#src/} LAYER=${LAYER%%/*} ;;
    esac
}

# resolve FILE NAME: HEADER becomes the header an include names, looked up
# beside the file first, then under src/; "?NAME" when it is not ours.
resolve() {
    local file=$1 name=$2
    if [[ -f ${file%/*}/$name ]]; then
        HEADER=${file%/*}/$name
        [[ $name != *..* ]] || HEADER=$(realpath -m --relative-to=. "$HEADER")
    elif [[ -f src/$name ]]; then
        HEADER=src/$name
    else
        HEADER=?$name
    fi
}

while IFS= read -r -d '' file; do
    layer_of "$file"
    layer=$LAYER
    [[ -n $layer ]] || continue
    while IFS= read -r line; do
        if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            resolve "$file" "${BASH_REMATCH[1]}"
            layer_of "$HEADER"
            target=$LAYER
            if [[ $HEADER == \?* ]]; then
                # Not a header of ours: a layer's name in front still says where it points.
                target=${BASH_REMATCH[1]%%/*}
                [[ " $FOLDERS " == *" $target "* ]] || continue
            fi
            if [[ -z $target || $target == "$layer" || " ${MAY_INCLUDE[$layer]} " == *" $target "* ]]; then
                only=${ONLY_THROUGH["$layer>$target"]:-}
                [[ -z $only || " $only " == *" $HEADER "* ]] ||
                    fault "$file" "includes ${BASH_REMATCH[1]} of $target, which $layer reaches only through $only"
            else
                fault "$file" "includes ${BASH_REMATCH[1]} of $target, a layer $layer may not reach"
            fi
        elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            name=${BASH_REMATCH[1]}
            target=${name%%/*}
            if [[ $name == */* && " $FOLDERS " == *" $target "* && -d src/$target ]]; then
                only=${ONLY_THROUGH["$layer>$target"]:-}
                if [[ $target != "$layer" && " ${MAY_INCLUDE[$layer]} " != *" $target "* ]]; then
                    fault "$file" "includes <$name> of $target, a layer $layer may not reach"
                elif [[ $target != "$layer" && -n $only && " $only " != *" src/$name "* ]]; then
                    fault "$file" "includes <$name> of $target, which $layer reaches only through $only"
                fi
            elif [[ " $CORE " == *" $layer "* && $name =~ ^(Q[A-Za-z0-9]*|Qt[A-Za-z0-9]*/.*|qt[a-z]*\.h|q[a-z0-9_]*\.h)$ ]]; then
                fault "$file" "includes Qt's <$name>; the core stays free of Qt"
            fi
        fi
    done < <(grep '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find src drivers -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print0 | sort -z)

if ((faults > 0)); then
    echo "$faults include(s) point up or across the layers" >&2
    exit 1
fi
echo "every include points down the layers"
