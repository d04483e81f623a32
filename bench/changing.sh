#!/usr/bin/env bash
# A file that changes on the server during a download, fetched by qzln-get, the window's
# engine (engine_cli) and the peers: the first answer is version A, every later one version
# B, paced per answer so that multi-connection tools open several. For each tool and server
# kind: what the file under its final name holds (the whole of A, of B, a splice, nothing)
# and the exit code.
#   SIZE_MIB=3  RATE=400000 (bytes a second per answer)  MODES="tag date new-tag"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$root/build/bench
. "$root/bench/common.sh"
bench_require curl wget aria2c axel cmp
bench_qzln_get
cmake --build "$build_dir" -j 2 --target changing_server engine_cli >/dev/null
server_exe=$build_dir/bench/changing_server
engine_exe=$build_dir/bench/engine_cli

size_mib=${SIZE_MIB:-3}
rate=${RATE:-400000}
modes=${MODES:-tag date new-tag}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((size_mib * 1048576)) /dev/urandom >"$work/a"
head -c $((size_mib * 1048576)) /dev/urandom >"$work/b"
port=18431
url=http://127.0.0.1:$port/track.mp3

what() {  # FILE: what it holds
    if [ ! -f "$1" ]; then echo "no file"
    elif cmp -s "$1" "$work/a"; then echo "whole A"
    elif cmp -s "$1" "$work/b"; then echo "whole B"
    else echo "SPLICED"; fi
}

run_tool() {  # NAME: downloads $url into $work/out/track.mp3; prints the exit code
    local out=$work/out
    rm -rf "$out" && mkdir -p "$out"
    set +e
    case $1 in
        qzln-get) "$cli" -q --no-config -d "$out" "$url" 2>"$work/err" ;;
        engine) (cd "$out" && "$engine_exe" "$url" "$out/track.mp3") 2>"$work/err" ;;
        curl) curl -sf -o "$out/track.mp3" "$url" ;;
        wget) wget -q -O "$out/track.mp3" "$url" ;;
        aria2c) aria2c -q -x5 -s5 --min-split-size=1M --file-allocation=none -d "$out" -o track.mp3 "$url" ;;
        axel) axel -q -n 5 -o "$out/track.mp3" "$url" >/dev/null ;;
    esac
    local code=$?
    set -e
    echo "$code"
}

printf '%-10s %-12s %-10s %s\n' server tool "exit" "file"
for mode in $modes; do
    for tool in qzln-get engine curl wget aria2c axel; do
        rm -f "$work/ready"
        "$server_exe" $port "$work/a" "$work/b" "$mode" "$rate" >"$work/ready" &
        server_pid=$!
        # Ready once it says so; a request to look would take the first answer.
        for _ in $(seq 100); do grep -q ready "$work/ready" 2>/dev/null && break; sleep 0.05; done
        code=$(run_tool $tool)
        kill $server_pid && wait $server_pid 2>/dev/null || true
        printf '%-10s %-12s %-10s %s\n' "$mode" "$tool" "$code" "$(what "$work/out/track.mp3")"
    done
done
