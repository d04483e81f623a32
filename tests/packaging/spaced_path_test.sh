#!/usr/bin/env bash
# spaced_path_test.sh SOURCE_DIR: the tree copied into a folder whose path holds spaces and
# Chinese characters, as users' folders often do, and from there what takes paths into
# command lines or configuration files: the test certificates, the local https site
# (nginx), the proxies of the Wine tests (tinyproxy, microsocks) and the .deb (the release
# build with Debian's flags), each checked from outside.
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qzln-paths.XXXXXX")
root="$work/我的 项目/qzln"
site="$root/build/tls site"
proxy="$root/build/wine proxy"
cleanup() {
    [ ! -x "$root/tests/support/tls-site.sh" ] || "$root/tests/support/tls-site.sh" stop "$site" || true
    [ ! -x "$root/tests/support/wine-proxy.sh" ] || env -u WINEPREFIX "$root/tests/support/wine-proxy.sh" stop "$proxy" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "spaced_path: $*" >&2; exit 1; }

mkdir -p "$root"
tar -C "$src" --exclude=./build --exclude=./dist --exclude=./out --exclude=./.git -cf - . | tar -C "$root" -xf -
echo "== the tree in $root"

certs="$root/build/test certs"
"$root/tests/support/make-test-certs.sh" "$certs"
[ -s "$certs/ca.pem" ] && [ -s "$certs/good.pem" ] || fail "no test certificates in $certs"

echo "== the local https site"
"$root/tests/support/tls-site.sh" start "$site" "$certs" || fail "the https site does not start in $site"
read -r good _ plain <"$site/ports"
page=$(curl -sf --cacert "$certs/ca.pem" "https://localhost:$good/page.html") || fail "the https site does not answer"
grep -q 'https page' <<<"$page" || fail "the https site serves something else: $page"
curl -sf -o /dev/null --cacert "$certs/ca.pem" "http://127.0.0.1:$plain/page.html" || fail "the plain site does not answer"

if command -v tinyproxy >/dev/null && command -v microsocks >/dev/null; then
    echo "== the proxies of the Wine tests"
    env -u WINEPREFIX "$root/tests/support/wine-proxy.sh" start "$proxy" || fail "the proxies do not start in $proxy"
    curl -sf -o /dev/null --proxy "http://127.0.0.1:$(cat "$proxy/port")" --cacert "$certs/ca.pem" \
        "https://localhost:$good/page.html" || fail "no page through tinyproxy"
    grep -q CONNECT "$proxy/tinyproxy.log" || fail "tinyproxy logs nothing in $proxy"
    curl -sf -o /dev/null --socks5-hostname "127.0.0.1:$(cat "$proxy/socks_port")" --cacert "$certs/ca.pem" \
        "https://localhost:$good/page.html" || fail "no page through microsocks"
fi

echo "== the .deb"
deb=$("$root/packaging/deb/build-deb.sh" "" "$work/deb") || fail "build-deb.sh fails in $root"
dpkg -x "$deb" "$work/unpacked"
binary=$work/unpacked/usr/bin/qzln-get
if grep -qF "$root" "$binary"; then fail "the binary holds the build path $root"; fi
"$binary" --version >/dev/null || fail "the packaged program does not start"
echo "spaced_path: ok"
