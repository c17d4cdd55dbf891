#!/usr/bin/env bash
# Fails when a source file under ROOT includes a header of a layer above its
# own: runtime <- xml <- documents <- player, runtime <- card <- player. The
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
    [drivers]=""
)
CORE="runtime xml documents card drivers"
FOLDERS="runtime xml documents card player"

faults=0
fault() {
    echo "$1: $2" >&2
    faults=$((faults + 1))
}

# layer_of PATH: the layer a file or header path belongs to, or nothing.
layer_of() {
    case $1 in
        drivers/*) echo drivers ;;
        src/*/*) local rest=${1#src/}; echo "${rest%%/*}" ;;
    esac
}

# The header an include names: beside the file first, then under src/.
resolve() {
    local file=$1 name=$2
    if [[ -f $(dirname "$file")/$name ]]; then
        realpath -m --relative-to=. "$(dirname "$file")/$name"
    elif [[ -f src/$name ]]; then
        echo "src/$name"
    else
        echo "?$name"
    fi
}

while IFS= read -r -d '' file; do
    layer=$(layer_of "$file")
    [[ -n $layer ]] || continue
    while IFS= read -r line; do
        if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            header=$(resolve "$file" "${BASH_REMATCH[1]}")
            target=$(layer_of "$header")
            if [[ $header == \?* ]]; then
                # Not a header of ours: a layer's name in front still says where it points.
                target=${BASH_REMATCH[1]%%/*}
                [[ " $FOLDERS " == *" $target "* ]] || continue
            fi
            [[ -z $target || $target == "$layer" || " ${MAY_INCLUDE[$layer]} " == *" $target "* ]] ||
                fault "$file" "includes ${BASH_REMATCH[1]} of $target, a layer $layer may not reach"
        elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            name=${BASH_REMATCH[1]}
            target=${name%%/*}
            if [[ $name == */* && " $FOLDERS " == *" $target "* && -d src/$target ]]; then
                [[ $target == "$layer" || " ${MAY_INCLUDE[$layer]} " == *" $target "* ]] ||
                    fault "$file" "includes <$name> of $target, a layer $layer may not reach"
            elif [[ " $CORE " == *" $layer "* && $name =~ ^(Q[A-Za-z0-9]*|Qt[A-Za-z0-9]*/.*|qt[a-z]*\.h|q[a-z0-9_]*\.h)$ ]]; then
                fault "$file" "includes Qt's <$name>; the core stays free of Qt"
            fi
        fi
    done <"$file"
done < <(find src drivers -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print0 | sort -z)

if ((faults > 0)); then
    echo "$faults include(s) point up or across the layers" >&2
    exit 1
fi
echo "every include points down the layers"
