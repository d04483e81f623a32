#!/usr/bin/env bash
# Fails when a file under src/ includes a folder above its own, or a folder beside it.
#   scripts/check-layers.sh [SRC_DIR]
# The layers, bottom up; one line is one layer, and the folders of a line may not include
# each other (the window and the terminal program stand side by side).
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
layers=(
    "platform"
    "text"
    "engine"
    "job"
    "ui cli"
    "app"
)
declare -A rank
for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

status=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    own=${rel%%/*}
    if [ -z "${rank[$own]+x}" ]; then
        echo "$rel: the folder $own/ has no layer (add it to scripts/check-layers.sh)"
        status=1
        continue
    fi
    while IFS=: read -r line target; do
        folder=${target%%/*}
        [ "$folder" = "$target" ] && continue       # a generated header such as version.h
        [ -z "${rank[$folder]+x}" ] && continue     # not a folder of ours
        [ "$folder" = "$own" ] && continue
        if [ "${rank[$folder]}" -ge "${rank[$own]}" ]; then
            echo "$rel:$line: includes $target, but $folder/ is not below $own/"
            status=1
        fi
    done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$file" |
             sed -E 's/^([0-9]+):.*"([^"]+)"/\1:\2/')
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit $status
