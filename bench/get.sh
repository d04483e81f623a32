#!/usr/bin/env bash
# qzln-get on one large file at the machine's limit, in one run on loopback: nginx (Debian's)
# serves 1 GiB from a tmpfs folder. qzln-get fetches it to the disk (durable: flushed before
# its rename) and into tmpfs; curl fetches it to the disk without a flush, and with a flush
# after (`sync` of the file); the plain readers (bench/plain_reader) with 10 KiB and 256 KiB
# reads on one and on five connections write into tmpfs: no retries, no events, nothing but
# the reads and the positioned writes, the yardstick. Every file is compared with the
# served one. qzln-get also fetches the same file with a digest to check, side by side with
# the plain run: from the server (nginx adds a Repr-Digest header, qzln-get-digest-*) and
# from the user (--checksum, qzln-get-checksum-tmpfs). Prints medians of wall time, CPU
# time (user + system), peak memory and the requests and connections that nginx saw, then
# the ratios: qzln-get in tmpfs to the best plain reader, qzln-get to the disk to curl, and
# each run with a digest to the same run without.
#
#   bench/get.sh              3 runs of each tool
#   REPS=5 bench/get.sh
#   SIZE_MIB=256 bench/get.sh a smaller file (a quick look while developing)
#   WINE=1 bench/get.sh       also qzln-get and the plain readers built for Windows (the
#                             windows preset), under Wine, into tmpfs
#   OUT_DIR=/some/disk/dir    where "to the disk" writes (default build/bench-out)
#   QZLN_GET=/path/qzln-get   that program instead of a release build of this tree
#   BASE_GET=/path/qzln-get   also that program (base-get-*), e.g. a build from before a change
#   TOOLS="qzln-get-disk curl-disk"   only those
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

reps=${REPS:-3}
size_mib=${SIZE_MIB:-1024}
out_dir=${OUT_DIR:-$root/build/bench-out}
build_dir=$root/build/bench
port=${PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
plains="plain-10k-1 plain-10k-5 plain-256k-1 plain-256k-5"
digests="qzln-get-digest-disk qzln-get-digest-tmpfs qzln-get-checksum-tmpfs"
tools="qzln-get-disk qzln-get-tmpfs $digests curl-disk curl-sync $plains"
[ -z "${BASE_GET:-}" ] || tools="qzln-get-disk base-get-disk qzln-get-tmpfs base-get-tmpfs ${tools#qzln-get-disk qzln-get-tmpfs }"
wine_plains=
if [ "${WINE:-0}" = 1 ]; then
    wine_plains="wine-plain-10k-5 wine-plain-256k-1"
    tools="$tools wine-qzln-get $wine_plains"
fi
tools=${TOOLS:-$tools}

. "$root/bench/common.sh"
bench_require nginx curl cmp /usr/bin/time
bench_qzln_get
plain=$build_dir/bench/plain_reader
if [[ " $tools " == *" plain-"* ]]; then
    echo "== building the plain reader (release)"
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build_dir" -j 2 --target plain_reader >/dev/null
fi
if [ "${WINE:-0}" = 1 ]; then
    echo "== building qzln-get and the plain reader for Windows (the windows preset)"
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j 2 --target qzln-get plain_reader >/dev/null
    cli_exe=$root/build/windows/bin/qzln-get.exe
    plain_exe=$root/build/windows/bin/plain_reader.exe
    export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d" WINEPREFIX=${WINEPREFIX:-$root/build/bench-wineprefix}
    mkdir -p "$WINEPREFIX"
    wineserver -p 600 || true  # one server for every run, so no run pays for its start
    wine "$plain_exe" >/dev/null 2>&1 || true  # sets the prefix up
fi

serve=$(mktemp -d /dev/shm/qzln-bench-get.XXXXXX)
mkdir -p "$out_dir" "$serve/files/mp3" "$serve/nginx" "$serve/out"
chmod 755 "$serve" "$serve/files" "$serve/files/mp3"  # nginx's workers may run as another user
nginx_pid=
cleanup() {
    if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
    rm -rf "$serve" "$out_dir"/get-*
    if [ "${WINE:-0}" = 1 ]; then wineserver -k 2>/dev/null || true; fi
}
trap cleanup EXIT

echo "== making $size_mib MiB in $serve (tmpfs)"
source_file=$serve/files/mp3/big.mp3
head -c $((size_mib * 1048576)) /dev/urandom >"$source_file"
chmod 644 "$source_file"
url=http://127.0.0.1:$port/mp3/big.mp3
# The same file again, its answers with the digest of RFC 9530.
digest_url=http://127.0.0.1:$port/digest/big.mp3
sha256_hex=$(sha256sum "$source_file" | cut -d' ' -f1)
sha256_b64=$(python3 -c 'import base64, sys; print(base64.b64encode(bytes.fromhex(sys.argv[1])).decode())' "$sha256_hex")

# One log line per request: the connection's serial number and the body bytes sent.
cat >"$serve/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $serve/nginx/nginx.pid;
error_log $serve/nginx/error.log warn;
events { worker_connections 256; }
http {
    log_format bench '\$connection \$body_bytes_sent';
    access_log $serve/nginx/access.log bench;
    sendfile on;
    tcp_nopush on;
$(bench_nginx_temps "$serve/nginx")
    types { audio/mpeg mp3; }
    server {
        listen 127.0.0.1:$port;
        root $serve/files;
        location /digest/ { alias $serve/files/mp3/; add_header Repr-Digest "sha-256=:$sha256_b64:"; }
    }
}
CONF
bench_start_nginx "$serve/nginx" "$url" file

# run_one TOOL: prints "wall cpu rss_kib requests connections ok|BAD".
run_one() {
    local tool=$1 tf=$serve/time.txt
    local disk=$out_dir/get-$tool tmp=$serve/out/$tool
    rm -rf "$disk" "$tmp"
    mkdir -p "$disk" "$tmp"
    local cmd out=$tmp/big.mp3
    case $tool in
    qzln-get-disk) cmd=("$cli" -q -d "$disk" "$url"); out=$disk/big.mp3 ;;
    qzln-get-tmpfs) cmd=("$cli" -q -d "$tmp" "$url") ;;
    qzln-get-digest-disk) cmd=("$cli" -q -d "$disk" "$digest_url"); out=$disk/big.mp3 ;;
    qzln-get-digest-tmpfs) cmd=("$cli" -q -d "$tmp" "$digest_url") ;;
    qzln-get-checksum-tmpfs) cmd=("$cli" -q -d "$tmp" --checksum "sha-256=$sha256_hex" "$url") ;;
    base-get-disk) cmd=("$BASE_GET" -q -d "$disk" "$url"); out=$disk/big.mp3 ;;
    base-get-tmpfs) cmd=("$BASE_GET" -q -d "$tmp" "$url") ;;
    curl-disk) cmd=(curl -sf -o "$disk/big.mp3" "$url"); out=$disk/big.mp3 ;;
    curl-sync) cmd=(sh -c 'curl -sf -o "$1" "$2" && sync "$1"' - "$disk/big.mp3" "$url"); out=$disk/big.mp3 ;;
    plain-*) IFS=- read -r _ kib n <<<"$tool"; cmd=("$plain" "$url" "$out" "$n" $((${kib%k} * 1024))) ;;
    wine-qzln-get) cmd=(wine "$cli_exe" -q -d "$(winepath -w "$tmp")" "$url") ;;
    wine-plain-*)
        IFS=- read -r _ _ kib n <<<"$tool"
        cmd=(wine "$plain_exe" "$url" "$(winepath -w "$out")" "$n" $((${kib%k} * 1024)))
        ;;
    esac
    : >"$serve/nginx/access.log"
    sync -f "$out_dir" 2>/dev/null || true
    local status=0 t0=$EPOCHREALTIME
    /usr/bin/time -v -o "$tf" "${cmd[@]}" >/dev/null 2>"$serve/stderr.txt" || status=$?
    local t1=$EPOCHREALTIME
    sleep 0.2  # nginx writes its log line when a request ends
    local ok=ok
    if [ $status -ne 0 ] || ! cmp -s "$out" "$source_file"; then
        ok=BAD
        { echo "bench: $tool exit code $status"; head -5 "$serve/stderr.txt"; } >&2
    fi
    read -r requests connections < <(awk '{ n++; c[$1] = 1 } END { printf "%d %d\n", n, length(c) }' \
        "$serve/nginx/access.log")
    awk -v ok=$ok -v t0="$t0" -v t1="$t1" -v rq="$requests" -v cn="$connections" '
        /User time/ { u = $NF } /System time/ { s = $NF } /Maximum resident/ { r = $NF }
        END { printf "%.3f %.3f %d %d %d %s\n", t1 - t0, u + s, r, rq, cn, ok }' "$tf"
    rm -rf "$disk" "$tmp"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
results=$serve/results.txt
: >"$results"
for i in $(seq "$reps"); do
    for tool in $tools; do
        line=$(run_one "$tool")
        echo "$tool $line" >>"$results"
        echo "  run $i: $tool $line"
    done
done

echo
echo "== $size_mib MiB from nginx on loopback (medians of $reps runs; load average $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-18s %8s %8s %9s %9s %6s  %s\n' tool wall_s cpu_s peak_MiB requests conns hash
for tool in $tools; do
    col() { awk -v t="$tool" -v k="$1" '$1 == t { print $k }' "$results" | median; }
    bad=$(awk -v t="$tool" '$1 == t && $7 != "ok"' "$results" | wc -l)
    printf '%-18s %8.3f %8.3f %9.2f %9s %6s  %s\n' "$tool" "$(col 2)" "$(col 3)" \
        "$(awk -v r="$(col 4)" 'BEGIN { print r / 1024 }')" "$(col 5)" "$(col 6)" \
        "$([ "$bad" -eq 0 ] && echo ok || echo "$bad BAD")"
    echo "$tool $(col 2) $(col 3) $(col 4)" >>"$results.med"
done

# ratio US PEER: our medians over the peer's (below 1 is better for us).
ratio() {
    read -r _ ew ec er < <(grep "^$1 " "$results.med")
    read -r _ w c r < <(grep "^$2 " "$results.med")
    awk -v us="$1" -v t="$2" -v ew="$ew" -v ec="$ec" -v er="$er" -v w="$w" -v c="$c" -v r="$r" 'BEGIN {
        printf "  %-15s / %-17s wall %.2f  cpu %.2f  memory %.2f\n", us, t, ew / w, (c > 0 ? ec / c : 0), (r > 0 ? er / r : 0) }'
}
# best PLAIN...: the one with the lowest median wall time.
best() { for p in "$@"; do grep "^$p " "$results.med"; done | sort -k2 -g | head -1 | cut -d' ' -f1; }

# has TOOL...: every one of them ran.
has() { for t in "$@"; do [[ " $tools " == *" $t "* ]] || return 1; done; }

echo "ratios (below 1 is better for qzln-get):"
ran_plains=$(for p in $plains; do if has "$p"; then echo "$p"; fi; done)
if has qzln-get-tmpfs && [ -n "$ran_plains" ]; then ratio qzln-get-tmpfs "$(best $ran_plains)"; fi
! has qzln-get-disk curl-disk || ratio qzln-get-disk curl-disk
! has qzln-get-disk curl-sync || ratio qzln-get-disk curl-sync
! has qzln-get-disk qzln-get-tmpfs || ratio qzln-get-disk qzln-get-tmpfs
! has qzln-get-digest-disk qzln-get-disk || ratio qzln-get-digest-disk qzln-get-disk
! has qzln-get-digest-tmpfs qzln-get-tmpfs || ratio qzln-get-digest-tmpfs qzln-get-tmpfs
! has qzln-get-checksum-tmpfs qzln-get-tmpfs || ratio qzln-get-checksum-tmpfs qzln-get-tmpfs
! has qzln-get-disk base-get-disk || ratio qzln-get-disk base-get-disk
! has qzln-get-tmpfs base-get-tmpfs || ratio qzln-get-tmpfs base-get-tmpfs
ran_wine=$(for p in $wine_plains; do if has "$p"; then echo "$p"; fi; done)
if has wine-qzln-get && [ -n "$ran_wine" ]; then ratio wine-qzln-get "$(best $ran_wine)"; fi
! has wine-qzln-get qzln-get-tmpfs || ratio wine-qzln-get qzln-get-tmpfs
