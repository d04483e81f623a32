#!/usr/bin/env bash
# Many small files from one server: qzln-get -j 4 on 200 audio addresses of 256 KiB against
# wget -i and aria2c -j 4 -x 5 -i, on loopback (nginx, Debian's, from a tmpfs folder, with
# keep-alive as it comes). Every file is checked by hash. Prints medians of wall time, CPU
# time (user + system), peak memory, the requests and connections that nginx saw, and the
# bytes it sent, and the ratios to each peer.
#
#   bench/small.sh            3 runs of each tool
#   REPS=5 FILES=50 SIZE=1048576 bench/small.sh
#   FILES=2000 SIZE=65536     the many small files of CASES=many in bench/run
#   QZLN_GET=/path/qzln-get   that program instead of a release build of this tree
#   BASE_GET=/path/qzln-get   also that program (base-get-j4), e.g. a build from before a change
#   TO="tmpfs disk"           where the files go, a table each: "disk" is OUT_DIR (a real file
#                             system, where qzln-get's flushes cost what they cost; the default),
#                             "tmpfs" a folder in /dev/shm (the network and the program alone)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

reps=${REPS:-3}
files=${FILES:-200}
size=${SIZE:-262144}
out_dir=${OUT_DIR:-$root/build/bench-out}
build_dir=$root/build/bench
port=${PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
tools="qzln-get-j4 aria2c wget"
[ -z "${BASE_GET:-}" ] || tools="qzln-get-j4 base-get-j4 aria2c wget"
dests=${TO:-disk}

for tool in nginx aria2c wget curl /usr/bin/time sha256sum; do
    command -v "$tool" >/dev/null || { [ -x /usr/sbin/nginx ] && [ "$tool" = nginx ]; } ||
        { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
. "$root/bench/common.sh"

cli=${QZLN_GET:-}
if [ -z "$cli" ]; then
    echo "== building qzln-get (release)"
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build_dir" -j 2 --target qzln-get >/dev/null
    cli=$build_dir/src/app/qzln-get
fi

serve=$(mktemp -d /dev/shm/qzln-bench-small.XXXXXX)
mkdir -p "$out_dir" "$serve/files/mp3" "$serve/nginx" "$serve/out"
chmod 755 "$serve" "$serve/files" "$serve/files/mp3"  # nginx's workers may run as another user
nginx_pid=
cleanup() {
    if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
    rm -rf "$serve" "$out_dir"/small-*
}
trap cleanup EXIT
# dest_dir DEST: the folder that the downloads of DEST go into.
dest_dir() { if [ "$1" = tmpfs ]; then echo "$serve/out"; else echo "$out_dir"; fi; }
for dest in $dests; do
    case $dest in tmpfs | disk) ;; *) echo "bench: TO holds $dest; it takes tmpfs and disk" >&2; exit 2 ;; esac
done
fs_type() { df --output=fstype "$1" | tail -1; }
if [[ " $dests " == *" disk "* ]] && [ "$(fs_type "$out_dir")" = tmpfs ]; then
    echo "bench: OUT_DIR $out_dir is tmpfs; the disk case needs a real file system" >&2
    exit 2
fi

echo "== making $files files of $size bytes in $serve (tmpfs)"
: >"$serve/audio.txt"
: >"$serve/manifest"
for i in $(seq "$files"); do
    head -c "$size" /dev/urandom >"$serve/files/mp3/s$i.mp3"
    echo "http://127.0.0.1:$port/mp3/s$i.mp3" >>"$serve/audio.txt"
done
(cd "$serve/files/mp3" && sha256sum -- *.mp3) >"$serve/manifest"
chmod 644 "$serve"/files/mp3/*

# One log line per request: the connection's serial number and the body bytes sent.
cat >"$serve/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $serve/nginx/nginx.pid;
error_log $serve/nginx/error.log warn;
events { worker_connections 512; }
http {
    log_format bench '\$connection \$body_bytes_sent';
    access_log $serve/nginx/access.log bench;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 10000;
$(bench_nginx_temps "$serve/nginx")
    types { audio/mpeg mp3; }
    server { listen 127.0.0.1:$port; root $serve/files; }
}
CONF
bench_start_nginx "$serve/nginx" "http://127.0.0.1:$port/mp3/s1.mp3" files

# run_one TOOL DEST: prints "wall cpu rss_kib requests connections bytes ok|BAD".
run_one() {
    local tool=$1 tf=$serve/time.txt dir
    dir=$(dest_dir "$2")/small-$1
    rm -rf "$dir"
    mkdir -p "$dir"
    local cmd
    case $tool in
    qzln-get-j4) cmd=("$cli" -q -j 4 -d "$dir" -i "$serve/audio.txt") ;;
    base-get-j4) cmd=("$BASE_GET" -q -j 4 -d "$dir" -i "$serve/audio.txt") ;;
    aria2c) cmd=(aria2c -q -j 4 -x 5 --allow-overwrite=true --auto-file-renaming=false -d "$dir" -i "$serve/audio.txt") ;;
    wget) cmd=(wget -q -P "$dir" -i "$serve/audio.txt") ;;
    esac
    : >"$serve/nginx/access.log"
    # What earlier runs left in the page cache goes to the disk before this one starts.
    sync -f "$dir" 2>/dev/null || true
    local status=0 t0=$EPOCHREALTIME
    /usr/bin/time -v -o "$tf" "${cmd[@]}" >/dev/null 2>"$serve/stderr.txt" || status=$?
    local t1=$EPOCHREALTIME
    sleep 0.2  # nginx writes its log line when a request ends
    local ok=ok
    if [ $status -ne 0 ] || [ "$(find "$dir" -type f | wc -l)" -ne "$files" ] ||
        ! (cd "$dir" && sha256sum --quiet -c "$serve/manifest" >/dev/null 2>&1); then
        ok=BAD
        { echo "bench: $tool exit code $status"; head -5 "$serve/stderr.txt"; } >&2
    fi
    read -r requests connections bytes < <(awk '{ n++; c[$1] = 1; b += $2 } END { printf "%d %d %d\n", n, length(c), b }' \
        "$serve/nginx/access.log")
    awk -v ok=$ok -v t0="$t0" -v t1="$t1" -v rq="$requests" -v cn="$connections" -v by="$bytes" '
        /User time/ { u = $NF } /System time/ { s = $NF } /Maximum resident/ { r = $NF }
        END { printf "%.3f %.3f %d %d %d %d %s\n", t1 - t0, u + s, r, rq, cn, by, ok }' "$tf"
    rm -rf "$dir"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Every tool and destination in turn within a round, so that a noisy stretch of the machine
# falls on all of them alike.
results=$serve/results.txt
: >"$results"
for i in $(seq "$reps"); do
    for dest in $dests; do
        for tool in $tools; do
            line=$(run_one $tool $dest)
            echo "$dest $tool $line" >>"$results"
            echo "  run $i, $dest: $tool $line"
        done
    done
done

for dest in $dests; do
    where="into tmpfs"
    [ "$dest" = tmpfs ] || where="to the disk ($(fs_type "$out_dir") at $out_dir)"
    echo
    echo "== $files files of $size bytes from one server, $where (medians of $reps runs; load average $(cut -d' ' -f1-3 /proc/loadavg))"
    printf '%-12s %9s %9s %9s %9s %11s %9s  %s\n' tool wall_s cpu_s peak_MiB requests connections sent/file hash
    : >"$results.med"
    for tool in $tools; do
        col() { awk -v d=$dest -v t=$tool -v k="$1" '$1 == d && $2 == t { print $(k + 1) }' "$results" | median; }
        bad=$(awk -v d=$dest -v t=$tool '$1 == d && $2 == t && $9 != "ok"' "$results" | wc -l)
        printf '%-12s %9.3f %9.3f %9.2f %9d %11d %9.2f  %s\n' $tool "$(col 2)" "$(col 3)" \
            "$(awk -v r="$(col 4)" 'BEGIN { print r / 1024 }')" "$(col 5)" "$(col 6)" \
            "$(awk -v b="$(col 7)" -v n="$files" -v s="$size" 'BEGIN { print b / (n * s) }')" \
            "$([ "$bad" -eq 0 ] && echo ok || echo "$bad BAD")"
        echo "$tool $(col 2) $(col 3) $(col 4)" >>"$results.med"
    done
    read -r _ ew ec er < <(grep "^qzln-get-j4 " "$results.med")
    peers="aria2c wget"
    [ -z "${BASE_GET:-}" ] || peers="base-get-j4 $peers"
    for tool in $peers; do
        read -r _ w c r < <(grep "^$tool " "$results.med")
        awk -v t=$tool -v ew="$ew" -v ec="$ec" -v er="$er" -v w="$w" -v c="$c" -v r="$r" 'BEGIN {
            printf "qzln-get -j 4 / %-11s wall %.2f  cpu %.2f  memory %.2f\n", t, (w > 0 ? ew / w : 0), (c > 0 ? ec / c : 0),
                (r > 0 ? er / r : 0) }'
    done
done
