#!/usr/bin/env bash
# Shows that the release is reproducible: clones the current commit twice into different
# folders, runs ./run dist in each, one after the other (so at different times), the second
# with another time zone and umask, and compares the results byte for byte.
#   scripts/check-reproducible.sh [WORK_DIR]   (default: a new folder under /tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
work=${1:-$(mktemp -d /tmp/qzln-repro.XXXXXX)}
a=$work/a/qzln
b=$work/second/clone/of/qzln
rm -rf "$a" "$b"

for dir in "$a" "$b"; do
    git clone -q --no-local "$root" "$dir"
    git -C "$dir" checkout -q --detach "$commit"
done

echo "== first build in $a ($(date -u +%T))"
(cd "$a" && ./run dist)
echo "== second build in $b ($(date -u +%T)), TZ=Asia/Shanghai, umask 077"
(cd "$b" && umask 077 && TZ=Asia/Shanghai ./run dist)

status=0
for f in "$a"/dist/*; do
    name=${f##*/}
    if cmp -s "$f" "$b/dist/$name"; then
        echo "identical: $name ($(stat -c %s "$f") bytes, sha256 $(sha256sum "$f" | cut -c1-16)...)"
    else
        echo "DIFFERENT: $name"
        cmp -l "$f" "$b/dist/$name" | head -20
        status=1
    fi
done
if cmp -s "$a/build/dist/bin/qzln.exe" "$b/build/dist/bin/qzln.exe"; then
    echo "identical: build/dist/bin/qzln.exe"
else
    echo "DIFFERENT: build/dist/bin/qzln.exe"
    status=1
fi
[ "$(ls "$a/dist")" = "$(ls "$b/dist")" ] || { echo "DIFFERENT: the lists of files"; status=1; }
exit $status
