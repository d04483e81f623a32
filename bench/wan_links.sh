#!/usr/bin/env bash
# The engine and qzln-get on slow and flaky links, beside curl, wget, aria2c and axel. Each
# case runs in a network namespace of its own (tests/support/testnet.sh: loopback only, a
# tbf rate cap, nft loss), against nginx or bench/wan_server (answers in bursts, or cut at
# random). Every file is checked by hash. Prints medians of the wall time, the requests and
# connections the server saw and the bytes it sent, with our ratios to the best peer.
#
#   CASES=wan ./run bench             every case of bench/wan/cases/, 3 runs each
#   WAN_CASES="paced cut" bench/wan_links.sh   only those cases
#   REPS=5                            more runs
#   WAN_TOOLS="engine qzln-get"       only those tools
#   BASE_GET=/path/qzln-get WAN_TOOLS="qzln-get qzln-get-base"   beside another build of it
#
# A case is one file bench/wan/cases/NAME.sh; bench/wan/lib.sh says what it sets.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export WAN_ROOT=$root WAN_REPS=${REPS:-3}

[ "$(id -u)" = 0 ] || { echo "bench: the slow-link cases need root (network namespaces)" >&2; exit 1; }
for tool in nginx aria2c axel curl wget sha256sum ip tc nft ethtool; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
        { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

cases=${WAN_CASES:-$(for f in bench/wan/cases/*.sh; do basename "$f" .sh; done)}
for c in $cases; do
    [ -f "bench/wan/cases/$c.sh" ] || { echo "bench: no slow-link case $c" >&2; exit 2; }
done

echo "== building the engine's driver, qzln-get and wan_server (release)"
build_dir=$root/build/bench
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" -j 2 --target engine_cli qzln-get wan_server >/dev/null
export WAN_BIN=$build_dir

WAN_WORK=$(mktemp -d /dev/shm/qzln-wan.XXXXXX)
export WAN_WORK
chmod 755 "$WAN_WORK"  # nginx's workers may run as another user
trap 'rm -rf "$WAN_WORK"' EXIT

for c in $cases; do
    # The case's network options, read outside the namespace that they shape.
    mapfile -t net < <(bash -c '. bench/wan/lib.sh; . "bench/wan/cases/$1.sh"; [ ${#net[@]} -eq 0 ] || printf "%s\n" "${net[@]}"' _ "$c")
    echo
    echo "== case $c (network: ${net[*]:-unshaped})"
    tests/support/testnet.sh "${net[@]}" -- bash bench/wan/case.sh "$c"
done
