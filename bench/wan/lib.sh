# Shared by the slow-link cases (sourced; see bench/wan_links.sh).
#
# A case file bench/wan/cases/NAME.sh sets:
#   title     one line for its table
#   net       testnet.sh options, e.g. (--rate 80mbit --loss 1 --no-offload)
#   tools     of: engine qzln-get curl wget aria2c axel (the list cases: qzln-get wget aria2c)
#   conns     connections per file for ours and the splitting peers (default 5)
#   jobs      files at once for qzln-get and aria2c (default 1)
# and defines serve(), run inside the namespace, which makes the files (make_files), starts
# the servers (serve_nginx, serve_wan) and leaves the addresses in $WAN_LIST (one a line)
# and their hashes in $WAN_MANIFEST. A case may define run_tool TOOL DIR to fetch in a way
# of its own (it leaves the files in DIR); by default every tool fetches the list.
# Each run's figures come from the server's log: one line per answer, "CONNECTION BYTES TARGET".

# The nginx configuration's shared lines (bench_nginx_temps).
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

conns=5
jobs=1
net=()
tools="engine qzln-get curl wget aria2c axel"
WAN_LIST=$WAN_WORK/list.txt
WAN_MANIFEST=$WAN_WORK/manifest
WAN_LOG=$WAN_WORK/server.log
WAN_FILES=$WAN_WORK/files
WAN_PORT=18480
wan_pids=()

# make_files COUNT SIZE NAME_PREFIX: COUNT random files of SIZE bytes (head -c units) in
# $WAN_FILES, their addresses on $WAN_PORT in the list and their hashes in the manifest.
make_files() {
    local count=$1 size=$2 prefix=$3 i name
    mkdir -p "$WAN_FILES"
    chmod 755 "$WAN_FILES"
    : >"$WAN_LIST"
    : >"$WAN_MANIFEST"
    for i in $(seq "$count"); do
        name=$prefix$([ "$count" = 1 ] || echo "-$i").mp3
        head -c "$size" /dev/urandom >"$WAN_FILES/$name"
        chmod 644 "$WAN_FILES/$name"
        echo "http://127.0.0.1:$WAN_PORT/$name" >>"$WAN_LIST"
        (cd "$WAN_FILES" && sha256sum "$name") >>"$WAN_MANIFEST"
    done
}

# serve_nginx [LIMIT_RATE]: nginx on $WAN_PORT serving $WAN_FILES, each connection capped at
# LIMIT_RATE (nginx's units, e.g. 1m) when given.
serve_nginx() {
    local conf=$WAN_WORK/nginx
    mkdir -p "$conf"
    cat >"$conf/nginx.conf" <<NGINX
worker_processes 1;
pid $conf/nginx.pid;
error_log $conf/error.log warn;
events { worker_connections 1024; }
http {
    log_format wan '\$connection \$bytes_sent \$request_uri';
    access_log $WAN_LOG wan;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 10000;
$(bench_nginx_temps "$conf")
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:$WAN_PORT;
        root $WAN_FILES;
        ${1:+limit_rate $1;}
    }
}
NGINX
    "$(command -v nginx || echo /usr/sbin/nginx)" -p "$conf" -c "$conf/nginx.conf" -g 'daemon off;' &
    wan_pids+=($!)
    wan_wait_served
}

# serve_wan [--burst BYTES MS] [--cut MIN MAX]: bench/wan_server with the list's one file.
serve_wan() {
    local name
    name=$(awk 'NR == 1 { print $2 }' "$WAN_MANIFEST")
    "$WAN_BIN/bench/wan_server" "$WAN_PORT" "$WAN_FILES/$name" "$WAN_LOG" "$@" &
    wan_pids+=($!)
    wan_wait_served
}

wan_wait_served() {
    local url
    url=$(head -1 "$WAN_LIST")
    for _ in $(seq 50); do
        curl -sf -o /dev/null -r 0-0 "$url" && return 0
        sleep 0.1
    done
    echo "bench: the server does not answer $url" >&2
    return 1
}

wan_stop_servers() {
    local p
    for p in "${wan_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${wan_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    wan_pids=()
}

# run_tool TOOL DIR: fetches every address of the list into DIR (the default; a case may
# redefine it).
run_tool() {
    local tool=$1 dir=$2 url
    case $tool in
    engine)
        while read -r url; do "$WAN_BIN/bench/engine_cli" "$url" "$dir/${url##*/}" "$conns" || return 1; done <"$WAN_LIST" ;;
    qzln-get) "$WAN_BIN/src/app/qzln-get" -q -n "$conns" -j "$jobs" -d "$dir" -i "$WAN_LIST" ;;
    qzln-get-base) "$BASE_GET" -q -n "$conns" -j "$jobs" -d "$dir" -i "$WAN_LIST" ;;
    curl) (cd "$dir" && xargs curl -sf --remote-name-all <"$WAN_LIST") ;;
    wget) wget -q -P "$dir" -i "$WAN_LIST" ;;
    aria2c) aria2c -q -j "$jobs" -x "$conns" -s "$conns" -k1M --allow-overwrite=true --auto-file-renaming=false \
                -d "$dir" -i "$WAN_LIST" ;;
    axel)
        while read -r url; do axel -q -n "$conns" -o "$dir/${url##*/}" "$url" || return 1; done <"$WAN_LIST" ;;
    *) echo "bench: unknown tool $tool" >&2; return 2 ;;
    esac
}

# One timed run; prints "wall requests connections bytes_sent ok|BAD".
wan_run_one() {
    local tool=$1 dir=$WAN_WORK/out/$1 status=0 ok=ok t0 t1
    rm -rf "$dir"
    mkdir -p "$dir"
    : >"$WAN_LOG"
    t0=$EPOCHREALTIME
    timeout "${WAN_TIMEOUT:-300}" bash -c "$(declare -f run_tool); $(declare -p WAN_BIN WAN_LIST conns jobs); run_tool $tool $dir" \
        >/dev/null 2>"$WAN_WORK/stderr.txt" || status=$?
    t1=$EPOCHREALTIME
    sleep 1  # the server logs an answer when it has ended on its side (a paced one: its next send fails)
    if [ $status -ne 0 ] || ! (cd "$dir" && sha256sum --quiet -c "$WAN_MANIFEST" >/dev/null 2>&1); then
        ok=BAD
        { echo "bench: $tool exit code $status"; head -3 "$WAN_WORK/stderr.txt"; } >&2
    fi
    awk -v ok=$ok -v t0="$t0" -v t1="$t1" '{ n++; c[$1] = 1; b += $2 }
        END { printf "%.3f %d %d %d %s\n", t1 - t0, n, length(c), b, ok }' "$WAN_LOG"
    rm -rf "$dir"
}

wan_median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

wan_run_case() {
    local name=$1 results=$WAN_WORK/$1.txt i tool line
    trap wan_stop_servers EXIT
    serve
    : >"$results"
    for i in $(seq "$WAN_REPS"); do
        for tool in $tools; do
            line=$(wan_run_one "$tool")
            echo "$tool $line" >>"$results"
            echo "  run $i: $tool $line"
        done
    done
    wan_stop_servers
    wan_report "$results"
}

# The table: medians per tool, the bytes sent against the files' bytes, and our wall time
# against the best peer's.
wan_report() {
    local results=$1 payload tool w r c b bad best
    payload=$(cd "$WAN_FILES" && awk '{ print $2 }' "$WAN_MANIFEST" | xargs stat -c %s | awk '{ s += $1 } END { print s }')
    echo
    echo "== $title (medians of $WAN_REPS runs)"
    printf '%-9s %8s %9s %6s %9s %7s  %s\n' tool wall_s requests conns sent_MB x_file hash
    : >"$results.med"
    for tool in $tools; do
        w=$(awk -v t=$tool '$1 == t { print $2 }' "$results" | wan_median)
        r=$(awk -v t=$tool '$1 == t { print $3 }' "$results" | wan_median)
        c=$(awk -v t=$tool '$1 == t { print $4 }' "$results" | wan_median)
        b=$(awk -v t=$tool '$1 == t { print $5 }' "$results" | wan_median)
        bad=$(awk -v t=$tool '$1 == t && $6 != "ok"' "$results" | wc -l)
        awk -v t=$tool -v w="$w" -v r="$r" -v c="$c" -v b="$b" -v p="$payload" -v bad="$bad" 'BEGIN {
            printf "%-9s %8.3f %9g %6g %9.2f %7.2f  %s\n", t, w, r, c, b / 1e6, b / p, (bad ? bad " BAD" : "ok") }'
        echo "$tool $w $r $c $b $bad" >>"$results.med"
    done
    best=$(awk '$1 != "engine" && $1 != "qzln-get" && $6 == 0 { print $2, $1 }' "$results.med" | sort -g | head -1)
    [ -n "$best" ] || return 0
    for tool in engine qzln-get; do
        grep -q "^$tool " "$results.med" || continue
        awk -v t=$tool -v best="$best" '$1 == t { split(best, p, " ");
            printf "%s / best peer (%s): wall %.2f\n", t, p[2], $2 / p[1] }' "$results.med"
    done
}
