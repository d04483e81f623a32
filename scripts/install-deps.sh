#!/usr/bin/env bash
# Installs the Debian packages the project needs, quietly; does nothing when all are there.
set -euo pipefail
# libgnutls30: Wine's Schannel works through it (only recommended by Wine, which is installed
# without recommendations); ca-certificates: the system's roots for TLS natively.
packages=(
    cmake ninja-build g++ clang llvm libclang-rt-14-dev googletest libcurl4-openssl-dev python3
    mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    wine wine64 fonts-wine locales xvfb xauth x11-utils x11-apps xdotool openbox fonts-wqy-microhei imagemagick
    nginx-light aria2 axel curl wget hyperfine valgrind
    libssl-dev openssl ca-certificates libgnutls30 nsis osslsigncode lintian dpkg-dev tmux zip unzip
    # the test network (tests/support/testnet.sh)
    iproute2 nftables ethtool util-linux
    # real proxies for the route tests: HTTP/CONNECT and SOCKS5
    tinyproxy microsocks
    # the shells whose completions qzln-get writes, to read them in the tests
    zsh fish
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
