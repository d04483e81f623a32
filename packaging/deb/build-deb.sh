#!/usr/bin/env bash
# Builds qzln-get_VERSION_amd64.deb in OUTDIR from the tree alone:
#   packaging/deb/build-deb.sh [VERSION [OUTDIR]]
# VERSION defaults to the one of project() in CMakeLists.txt, OUTDIR to dist/.
# The program is built in a release build folder of its own (build/deb) with Debian's
# hardening flags, then stripped. The package is reproducible: every time stamp is
# SOURCE_DATE_EPOCH (taken from the last commit when not set), files go in sorted, man
# page and changelog are compressed without names or dates, and the binary holds no
# path of this machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

version=${1:-}
if [ -z "$version" ]; then
    version=$(sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
fi
[ -n "$version" ] || { echo "build-deb: no version given and none in CMakeLists.txt" >&2; exit 2; }
out_dir=$(mkdir -p "${2:-$root/dist}" && cd "${2:-$root/dist}" && pwd)

for tool in cmake ninja dpkg-deb dpkg-shlibdeps dpkg-buildflags strip gzip; do
    command -v "$tool" >/dev/null || { echo "build-deb: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    # Not a git checkout (an unpacked source archive): the date of the newest changelog entry.
    SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' "$here/changelog" | head -1)" +%s)
fi
export SOURCE_DATE_EPOCH

# Release build with Debian's flags: its -O2 in place of CMake's -O3, and its hardening.
# The source folder is mapped to "." so that no path of this machine lands in the binary
# (file names in assertions and debug sections). The map is added as one compile option
# by prefix-map.cmake, never inside the flag strings: CMake pastes those into command
# lines as they are, so a folder name with a space would split there. dpkg's own map of
# the working folder is left out for that reason too (it depends on where this is run).
build_dir=$root/build/deb
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_PROJECT_INCLUDE="$here/prefix-map.cmake" >&2
# Build output goes to standard error: standard output carries only the package's path.
cmake --build "$build_dir" -j "${JOBS:-2}" --target qzln-get >&2
binary=$build_dir/src/app/qzln-get

# The package's tree, laid out afresh each time.
work=$(mktemp -d "${TMPDIR:-/tmp}/qzln-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
pkg=$work/qzln-get
install -d -m 755 "$pkg/DEBIAN" "$pkg/usr/bin" "$pkg/usr/share/man/man1" "$pkg/usr/share/man/zh_CN/man1" \
    "$pkg/usr/share/doc/qzln-get" "$pkg/usr/share/bash-completion/completions" \
    "$pkg/usr/share/zsh/vendor-completions" "$pkg/usr/share/fish/vendor_completions.d"
install -m 755 "$binary" "$pkg/usr/bin/qzln-get"
# The completions as the program writes them from its option table, where each shell looks;
# in English, whatever the builder's locale.
LC_ALL=C "$binary" --completion bash >"$pkg/usr/share/bash-completion/completions/qzln-get"
LC_ALL=C "$binary" --completion zsh >"$pkg/usr/share/zsh/vendor-completions/_qzln-get"
LC_ALL=C "$binary" --completion fish >"$pkg/usr/share/fish/vendor_completions.d/qzln-get.fish"
chmod 644 "$pkg/usr/share/bash-completion/completions/qzln-get" "$pkg/usr/share/zsh/vendor-completions/_qzln-get" \
    "$pkg/usr/share/fish/vendor_completions.d/qzln-get.fish"
# As Debian's own packages strip: the symbols and the compiler's notes go, nothing else.
strip --remove-section=.comment --remove-section=.note "$pkg/usr/bin/qzln-get"
sed "s/^\(\.TH .*\"qzln-get \)[^\"]*\"/\1$version\"/" "$here/qzln-get.1" |
    gzip -9n >"$pkg/usr/share/man/man1/qzln-get.1.gz"
sed "s/^\(\.TH .*\"qzln-get \)[^\"]*\"/\1$version\"/" "$here/qzln-get.zh_CN.1" |
    gzip -9n >"$pkg/usr/share/man/zh_CN/man1/qzln-get.1.gz"
# A package with its own Debian packaging is native: one changelog, named changelog.gz.
gzip -9n <"$here/changelog" >"$pkg/usr/share/doc/qzln-get/changelog.gz"
install -m 644 "$here/copyright" "$pkg/usr/share/doc/qzln-get/copyright"
chmod 644 "$pkg/usr/share/man/man1/qzln-get.1.gz" "$pkg/usr/share/man/zh_CN/man1/qzln-get.1.gz" \
    "$pkg/usr/share/doc/qzln-get/changelog.gz"

# Depends from the libraries the binary links, as dpkg-shlibdeps finds them; it wants a
# source tree with debian/control, so it runs in a scratch one.
mkdir -p "$work/src/debian"
printf 'Source: qzln-get\n\nPackage: qzln-get\nArchitecture: amd64\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$pkg/usr/bin/qzln-get" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "build-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# libcurl is loaded when a page is first fetched, so the links do not show it: 7.85.0 brought
# CURLOPT_PROTOCOLS_STR, the newest option the program sets. OpenSSL 3 (libssl3, which holds
# libcrypto too) is loaded when https or a digest first needs it.
depends="$depends, libcurl4 (>= 7.85.0), libssl3 (>= 3.0.0)"

# Installed-Size in KiB as dpkg-gencontrol counts it: each file rounded up, each directory one.
installed_size=$(find "$pkg" -mindepth 1 -path "$pkg/DEBIAN" -prune -o \( -type f -printf '%s\n' -o -printf '1024\n' \) |
    awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" \
    "$here/control.in" >"$pkg/DEBIAN/control"
(cd "$pkg" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$pkg/DEBIAN/md5sums"
chmod 644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"

find "$pkg" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=$out_dir/qzln-get_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
echo "$deb"
