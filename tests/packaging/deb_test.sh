#!/usr/bin/env bash
# deb_test.sh SOURCE_DIR VERSION: builds the .deb twice and checks it from outside: the
# same bytes both times, the layout and control fields, lintian, no path of this
# machine in the binary, and the unpacked program answering --version.
set -euo pipefail
root=$1 version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/qzln-deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_package: $*" >&2; exit 1; }

deb=$("$root/packaging/deb/build-deb.sh" "" "$work/a")
[ "$deb" = "$work/a/qzln-get_${version}_amd64.deb" ] || fail "unexpected package name: $deb"
"$root/packaging/deb/build-deb.sh" "$version" "$work/b" >/dev/null
cmp -s "$deb" "$work/b/qzln-get_${version}_amd64.deb" || fail "two builds of the same tree differ"

echo "== dpkg-deb -I"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qzln-get ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
for lib in libc6 libcurl4 libssl3 libstdc++6; do
    field Depends | tr ',' '\n' | grep -qx " *$lib (>= [^)]*)" || fail "Depends lacks $lib: $(field Depends)"
done
[[ "$(field Installed-Size)" =~ ^[1-9][0-9]*$ ]] || fail "Installed-Size: $(field Installed-Size)"

echo "== dpkg-deb -c"
dpkg-deb -c "$deb" | tee "$work/contents"
# Mode, owner and path of every member; nothing more, nothing less.
awk '{ print $1, $2, $NF }' "$work/contents" >"$work/layout"
cat >"$work/expected" <<'LIST'
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/qzln-get
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/qzln-get
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/qzln-get/
-rw-r--r-- root/root ./usr/share/doc/qzln-get/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/qzln-get/copyright
drwxr-xr-x root/root ./usr/share/fish/
drwxr-xr-x root/root ./usr/share/fish/vendor_completions.d/
-rw-r--r-- root/root ./usr/share/fish/vendor_completions.d/qzln-get.fish
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/qzln-get.1.gz
drwxr-xr-x root/root ./usr/share/man/zh_CN/
drwxr-xr-x root/root ./usr/share/man/zh_CN/man1/
-rw-r--r-- root/root ./usr/share/man/zh_CN/man1/qzln-get.1.gz
drwxr-xr-x root/root ./usr/share/zsh/
drwxr-xr-x root/root ./usr/share/zsh/vendor-completions/
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_qzln-get
LIST
diff -u "$work/expected" "$work/layout" || fail "layout differs from the expected one"

echo "== lintian"
lintian --info --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
    fail "lintian reports errors or warnings"

dpkg -x "$deb" "$work/root"
if grep -qF "$root" "$work/root/usr/bin/qzln-get"; then fail "the binary holds the build path $root"; fi
echo "== qzln-get --version (unpacked)"
out=$("$work/root/usr/bin/qzln-get" --version)
echo "$out"
grep -qF "$version" <<<"$out" || fail "--version does not print $version"
zcat "$work/root/usr/share/man/man1/qzln-get.1.gz" | grep -q "^\.TH QZLN-GET 1 .*\"qzln-get $version\"" ||
    fail "the man page does not carry version $version"
zcat "$work/root/usr/share/man/zh_CN/man1/qzln-get.1.gz" | grep -q "^\.TH QZLN-GET 1 .*\"qzln-get $version\"" ||
    fail "the Chinese man page does not carry version $version"
# The completions are the program's own, for the option table it was built with.
for shell in bash zsh fish; do
    case $shell in
        bash) file=usr/share/bash-completion/completions/qzln-get ;;
        zsh) file=usr/share/zsh/vendor-completions/_qzln-get ;;
        fish) file=usr/share/fish/vendor_completions.d/qzln-get.fish ;;
    esac
    LC_ALL=C "$work/root/usr/bin/qzln-get" --completion $shell | cmp -s - "$work/root/$file" ||
        fail "$file is not what qzln-get --completion $shell prints"
done
echo "deb_package: ok"
