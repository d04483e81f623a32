#!/usr/bin/env bash
# ./run dist: the release for Windows users, built from the tree into dist/:
#   qzln-<version>-win64.zip    one top folder qzln-<version>/ with the programs, the guide and
#                               PowerShell's completion for qzln-get
#   qzln-<version>-setup.exe    the installer (packaging/qzln.nsi)
#   qzln-get_<version>_amd64.deb  when packaging/deb/build-deb.sh is in the tree
#   SHA256SUMS
# The version is the one of project() in CMakeLists.txt. Every date inside is the last
# commit's (SOURCE_DATE_EPOCH), so two builds of one commit give the same bytes.
#
# Settings from the environment:
#   QZLN_DIST_DIR   where the files go (default dist/); it is emptied first
#   QZLN_SIGN_CERT, QZLN_SIGN_KEY (QZLN_SIGN_PASS, QZLN_SIGN_TIMESTAMP): sign the programs,
#                   the uninstaller and the installer (packaging/sign.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The programs that ship, in the zip and the installer alike. One missing from this build
# (a front end not in the tree yet) is skipped with a line saying so.
programs=(qzln qzln-get)

out=${QZLN_DIST_DIR:-$root/dist}
build=$root/build/dist
started=$(date +%s%N)

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}
[ -n "$SOURCE_DATE_EPOCH" ] || { echo "dist: no commit to take the date from; set SOURCE_DATE_EPOCH" >&2; exit 1; }
# Files the build writes get the same modes whatever the caller's umask.
umask 022

cmake --preset dist >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "dist: no project version in $build/CMakeCache.txt" >&2; exit 1; }

targets=()
for p in "${programs[@]}"; do
    if cmake --build "$build" --target help | grep -qx "$p: phony"; then
        targets+=("$p")
    else
        echo "dist: $p.exe is not part of this build, left out"
    fi
done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

signing=
if [ -n "${QZLN_SIGN_CERT:-}" ] && [ -n "${QZLN_SIGN_KEY:-}" ]; then
    signing=1
    echo "dist: signing with $QZLN_SIGN_CERT"
else
    echo "dist: no QZLN_SIGN_CERT/QZLN_SIGN_KEY given, the programs and the installer stay unsigned"
fi

rm -rf "$out"
mkdir -p "$out"
# The terminal program for Debian; its native build also writes the completions.
native_get=
if [ -f packaging/deb/build-deb.sh ]; then
    bash packaging/deb/build-deb.sh "$version" "$out"
    native_get=$root/build/deb/src/app/qzln-get
fi

# The staged top folder of the zip, which is also what the installer installs.
name=qzln-$version
stage=$build/stage/$name
rm -rf "$build/stage"
mkdir -p "$stage"
for t in "${targets[@]}"; do
    cp "$build/bin/$t.exe" "$stage/$t.exe"
    if [ -n "$signing" ]; then packaging/sign.sh "$stage/$t.exe"; fi
done
# PowerShell's completion for qzln-get, as the program writes it from its option table: the
# same text on every system, so the native program of the .deb's build writes it (CRLF, for
# Notepad).
if [[ " ${targets[*]} " == *" qzln-get "* ]] && [ -n "$native_get" ]; then
    LC_ALL=C "$native_get" --completion powershell | sed 's/$/\r/' >"$stage/qzln-get-completion.ps1"
fi
# The guide for Notepad: a byte-order mark and CRLF line ends (whatever a checkout made of them).
{ printf '\xEF\xBB\xBF'; sed '1s/^\xEF\xBB\xBF//; s/\r$//; s/$/\r/' packaging/使用说明.txt; } >"$stage/使用说明.txt"
find "$build/stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$build/stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

packaging/make_zip.py "$stage" "$out/$name-win64.zip" "$SOURCE_DATE_EPOCH"

# The installer's list of program files, from the same list as the zip.
{
    echo '!macro PROGRAMS M'
    for t in "${targets[@]}"; do echo "    !insertmacro \${M} \"$t.exe\""; done
    echo '!macroend'
} >"$build/programs.nsh"
size_kb=$(( ($(du -sb "$stage" | cut -f1) + 1023) / 1024 ))
nsis_args=(-V2 -INPUTCHARSET UTF8
    "-DVERSION=$version" "-DSTAGE=$stage" "-DFILES=$build/programs.nsh"
    "-DOUTFILE=$out/$name-setup.exe" "-DICON=$root/res/qzln.ico" "-DESTIMATED_KB=$size_kb")
if [ -n "$signing" ]; then nsis_args+=("-DSIGN=$root/packaging/sign.sh"); fi
# In a UTF-8 locale whatever the caller's: makensis cannot take a path outside ASCII on its
# command line (a clone's folder in Chinese) under the C locale.
LC_ALL=C.UTF-8 makensis "${nsis_args[@]}" packaging/qzln.nsi

(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
    xargs -d '\n' sha256sum >SHA256SUMS)
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
echo "dist: version $version, in $(( elapsed / 1000 )).$(( elapsed % 1000 / 100 )) s:"
(cd "$out" && ls -l --time-style=+ | awk 'NR > 1 { printf "  %10d  %s\n", $5, $NF }')
