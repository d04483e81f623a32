#!/usr/bin/env bash
# qzln-get on a list of tracks against its peers, in one run on loopback: nginx (Debian's)
# serves 100 play pages (UTF-8, the track id between the site's markers in the script)
# and their 100 audio files of 1 MiB from a tmpfs folder. qzln-get gets the 100 page
# addresses, with -j 1 and -j 4, and resolves each page before its download; aria2c
# (-j 4 -x 5) and wget cannot read the pages and get the 100 audio addresses. Every file
# is checked by hash. Prints wall time, CPU time (user + system) and peak memory (medians)
# and the ratios to aria2c and wget.
#
#   bench/cli.sh              3 runs of each tool
#   REPS=5 bench/cli.sh       more runs
#   TRACKS=20 bench/cli.sh    fewer tracks (a quick look while developing)
#   OUT_DIR=/some/disk/dir    where the downloads are written (default build/bench-out)
#   QZLN_GET=/path/qzln-get   that program instead of a release build of this tree
#
# qzln-get-j4-noflush is the same build with its file flushes turned off (QZLN_WITHOUT_FLUSH):
# beside qzln-get-j4 it gives the cost of the durable finish (each file's data flushed to the
# disk before its rename, and the folder after).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

reps=${REPS:-3}
tracks=${TRACKS:-100}
out_dir=${OUT_DIR:-$root/build/bench-out}
build_dir=$root/build/bench
# A free port of the system's choosing unless one is given: other benchmarks may run beside.
port=${PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
tools="qzln-get-j1 qzln-get-j4 aria2c wget"
[ -n "${QZLN_GET:-}" ] || tools="$tools qzln-get-j4-noflush"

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
    echo "== building qzln-get without file flushes (release)"
    cmake -S "$root" -B "$build_dir-noflush" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DQZLN_WITHOUT_FLUSH=ON >/dev/null
    cmake --build "$build_dir-noflush" -j 2 --target qzln-get >/dev/null
    cli_noflush=$build_dir-noflush/src/app/qzln-get
fi

serve=$(mktemp -d /dev/shm/qzln-bench-cli.XXXXXX)
mkdir -p "$out_dir" "$serve/files/play" "$serve/files/mp3" "$serve/nginx"
chmod 755 "$serve" "$serve/files" "$serve/files/play" "$serve/files/mp3"  # nginx's workers may run as another user
nginx_pid=
cleanup() {
    if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
    rm -rf "$serve" "$out_dir"/cli-*
}
trap cleanup EXIT

echo "== making $tracks play pages and audio files in $serve (tmpfs)"
# A play page as the site writes one: Chinese text around a script whose play list
# carries the track id between s_str+" and .m4a"}];, some 12 KiB in all.
filler=$(for k in $(seq 60); do printf '<li><a href="/play/%d.html">热门舞曲 第%d首 · 重低音串烧</a></li>\n' $((k * 7)) "$k"; done)
base_url=http://127.0.0.1:$port
: >"$serve/pages.txt"
: >"$serve/audio.txt"
: >"$serve/manifest"
for i in $(seq "$tracks"); do
    id=qzln-$((500000 + i))
    head -c 1048576 /dev/urandom >"$serve/files/mp3/$id.mp3"
    cat >"$serve/files/play/$i.html" <<EOF
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>青梧舞曲网 - 舞曲 $id 在线试听</title></head>
<body><h1>舞曲 $i：午夜电音派对</h1>
<ul class="nav">
$filler
</ul>
<script>var s_str="/play/";var playList=[{title:"午夜电音派对 $i",src:s_str+"$id.m4a"}];</script>
<p>高品质试听 · 下载请登录</p>
</body></html>
EOF
    echo "$base_url/play/$i.html" >>"$serve/pages.txt"
    echo "$base_url/mp3/$id.mp3" >>"$serve/audio.txt"
    (cd "$serve/files/mp3" && sha256sum "$id.mp3") >>"$serve/manifest"
done
chmod 644 "$serve"/files/play/* "$serve"/files/mp3/*

cat >"$serve/nginx/nginx.conf" <<EOF
worker_processes 2;
pid $serve/nginx/nginx.pid;
error_log $serve/nginx/error.log warn;
events { worker_connections 512; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
$(bench_nginx_temps "$serve/nginx")
    types { text/html html; audio/mpeg mp3; }
    charset utf-8;
    server {
        listen 127.0.0.1:$port;
        root $serve/files;
    }
}
EOF
bench_start_nginx "$serve/nginx" "$base_url/play/1.html" pages

# run_one TOOL: one timed run over the whole list into a fresh folder; prints
# "wall cpu rss_kib ok|BAD" (BAD: an exit code other than 0, or a file missing or wrong).
run_one() {
    local tool=$1 tf=$serve/time.txt dir=$out_dir/cli-$1
    rm -rf "$dir"
    mkdir -p "$dir"
    local cmd
    case $tool in
    qzln-get-j1) cmd=("$cli" -q -j 1 --media-host "127.0.0.1:$port" -d "$dir" -i "$serve/pages.txt") ;;
    qzln-get-j4) cmd=("$cli" -q -j 4 --media-host "127.0.0.1:$port" -d "$dir" -i "$serve/pages.txt") ;;
    qzln-get-j4-noflush) cmd=("$cli_noflush" -q -j 4 --media-host "127.0.0.1:$port" -d "$dir" -i "$serve/pages.txt") ;;
    aria2c) cmd=(aria2c -q -j 4 -x 5 --allow-overwrite=true --auto-file-renaming=false -d "$dir" -i "$serve/audio.txt") ;;
    wget) cmd=(wget -q -P "$dir" -i "$serve/audio.txt") ;;
    esac
    sync -f "$out_dir" 2>/dev/null || true
    # Wall time from the shell's clock in microseconds: time(1) counts only hundredths.
    local status=0 t0=$EPOCHREALTIME
    /usr/bin/time -v -o "$tf" "${cmd[@]}" >/dev/null 2>"$serve/stderr.txt" || status=$?
    local t1=$EPOCHREALTIME
    local ok=ok
    if [ $status -ne 0 ] || [ "$(find "$dir" -type f | wc -l)" -ne "$tracks" ] ||
        ! (cd "$dir" && sha256sum --quiet -c "$serve/manifest" >/dev/null 2>&1); then
        ok=BAD
        { echo "bench: $tool exit code $status"; head -5 "$serve/stderr.txt"; } >&2
    fi
    awk -v ok=$ok -v t0="$t0" -v t1="$t1" '
        BEGIN { w = t1 - t0 }
        /User time/ { u = $NF } /System time/ { s = $NF } /Maximum resident/ { r = $NF }
        END { printf "%.3f %.3f %d %s\n", w, u + s, r, ok }' "$tf"
    rm -rf "$dir"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

results=$serve/results.txt
: >"$results"
for i in $(seq "$reps"); do
    for tool in $tools; do
        line=$(run_one $tool)
        echo "$tool $line" >>"$results"
        echo "  run $i: $tool $line"
    done
done

echo
echo "== $tracks tracks of 1 MiB: qzln-get from the play pages, the peers from the audio addresses (medians of $reps runs)"
printf '%-12s %9s %9s %11s %10s  %s\n' tool wall_s cpu_s peak_MiB MB/s hash
for tool in $tools; do
    w=$(awk -v t=$tool '$1 == t { print $2 }' "$results" | median)
    c=$(awk -v t=$tool '$1 == t { print $3 }' "$results" | median)
    r=$(awk -v t=$tool '$1 == t { print $4 }' "$results" | median)
    bad=$(awk -v t=$tool '$1 == t && $5 != "ok"' "$results" | wc -l)
    printf '%-12s %9.3f %9.3f %11.2f %10.1f  %s\n' $tool "$w" "$c" "$(awk -v r="$r" 'BEGIN { print r / 1024 }')" \
        "$(awk -v w="$w" -v n="$tracks" 'BEGIN { print (w > 0 ? n * 1.048576 / w : 0) }')" \
        "$([ "$bad" -eq 0 ] && echo ok || echo "$bad BAD")"
    echo "$tool $w $c $r" >>"$results.med"
done
for us in qzln-get-j1 qzln-get-j4; do
    echo "ratios, $us / peer (below 1 is better for us; speed-up = peer wall / our wall):"
    read -r _ ew ec er < <(grep "^$us " "$results.med")
    for tool in aria2c wget; do
        read -r _ w c r < <(grep "^$tool " "$results.med")
        awk -v t=$tool -v ew="$ew" -v ec="$ec" -v er="$er" -v w="$w" -v c="$c" -v r="$r" 'BEGIN {
            printf "  vs %-7s wall %.2f  cpu %.2f  memory %.2f  speed-up %.2fx\n", t, (w > 0 ? ew / w : 0),
                (c > 0 ? ec / c : 0), (r > 0 ? er / r : 0), (ew > 0 ? w / ew : 0) }'
    done
done
read -r _ ew _ _ < <(grep "^qzln-get-j4 " "$results.med")
read -r _ aw _ _ < <(grep "^aria2c " "$results.med")
failed=$(awk '($1 == "qzln-get-j4" || $1 == "aria2c") && $5 != "ok"' "$results" | wc -l)
awk -v ew="$ew" -v aw="$aw" -v failed="$failed" 'BEGIN {
    printf "goal, qzln-get -j 4 with the pages no slower than aria2c on the audio alone: %s (%.3f s against %.3f s)\n",
        (failed > 0 ? "undecided, runs failed" : ew <= aw ? "met" : "NOT met"), ew, aw }'
if grep -q "^qzln-get-j4-noflush " "$results.med"; then
    read -r _ nw _ _ < <(grep "^qzln-get-j4-noflush " "$results.med")
    awk -v ew="$ew" -v nw="$nw" 'BEGIN {
        printf "durable finish (flush before the rename, folder after), -j 4: %.3f s against %.3f s without: %+.1f %% (goal: at most 5 %%)\n",
            ew, nw, (nw > 0 ? (ew - nw) / nw * 100 : 0) }'
fi
