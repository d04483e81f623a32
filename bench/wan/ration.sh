#!/usr/bin/env bash
# Inside bench/wan_ration.sh's network namespace: the files, nginx, every tool REPS times,
# the table.
set -euo pipefail
. "$RATION_ROOT/tests/support/server-user.sh"
WAN_WORK=$RATION_WORK
. "$RATION_ROOT/bench/wan/lib.sh"
make_files 6 2M ration

conf=$WAN_WORK/nginx
mkdir -p "$conf"
cat >"$conf/nginx.conf" <<NGINX
$(server_is_root && echo "user $SERVER_USER $SERVER_GROUP;")
worker_processes 1;
pid $conf/nginx.pid;
error_log $conf/error.log crit;
events { worker_connections 1024; }
http {
    log_format ration '\$connection \$status \$bytes_sent \$request_uri';
    access_log $WAN_LOG ration;
    sendfile on;
    keepalive_requests 10000;
$(bench_nginx_temps "$conf")
    default_type application/octet-stream;
    limit_conn_zone \$binary_remote_addr zone=client:1m;
    server {
        listen 127.0.0.1:$WAN_PORT;
        root $WAN_FILES;
        location / {
            limit_conn client 2;
            limit_conn_status 503;
            limit_rate 1m;
            error_page 503 /busy;
        }
        location = /busy {
            internal;
            add_header Retry-After 1 always;
            return 503;
        }
    }
}
NGINX
"$NGINX_BIN" -p "$conf" -c "$conf/nginx.conf" -g 'daemon off;' &
wan_pids+=($!)
trap wan_stop_servers EXIT
wan_wait_served

# run TOOL DIR: the tool's usual list command.
run() {
    case $1 in
    qzln-get) "$RATION_CLI" -q -j 4 $RATION_QZLN_ARGS -d "$2" -i "$WAN_LIST" ;;
    wget) wget -q -P "$2" -i "$WAN_LIST" ;;
    aria2c) aria2c -q -j 4 --allow-overwrite=true --auto-file-renaming=false -d "$2" -i "$WAN_LIST" ;;
    esac
}

results=$WAN_WORK/results.txt
: >"$results"
for i in $(seq "$RATION_REPS"); do
    for tool in $RATION_TOOLS; do
        dir=$WAN_WORK/out/$tool
        rm -rf "$dir"
        mkdir -p "$dir"
        sleep 1  # the previous run's connections are gone from nginx's count
        : >"$WAN_LOG"
        status=0
        t0=$EPOCHREALTIME
        timeout 120 bash -c "$(declare -f run); $(declare -p RATION_CLI RATION_QZLN_ARGS WAN_LIST); run $tool $dir" \
            >/dev/null 2>"$WAN_WORK/stderr.txt" || status=$?
        t1=$EPOCHREALTIME
        sleep 0.5
        ok=ok
        if [ $status -ne 0 ] || ! (cd "$dir" && sha256sum --quiet -c "$WAN_MANIFEST" >/dev/null 2>&1); then
            ok=BAD
            { echo "bench: $tool exit code $status"; head -3 "$WAN_WORK/stderr.txt"; } >&2
        fi
        line=$(awk -v ok=$ok -v t0="$t0" -v t1="$t1" '$4 != "/busy" { n++; c[$1] = 1; if ($2 == 503) r++ }
            END { printf "%.3f %d %d %d %s\n", t1 - t0, n, r + 0, length(c), ok }' "$WAN_LOG")
        echo "$tool $line" >>"$results"
        echo "  run $i: $tool $line"
    done
done

echo
echo "== rationing host (medians of $RATION_REPS runs; goal for qzln-get: <= 7.56 s, <= 12 refused)"
printf '%-9s %8s %9s %5s %6s %8s  %s\n' tool wall_s requests 503s conns x_6.3s hash
for tool in $RATION_TOOLS; do
    w=$(awk -v t=$tool '$1 == t { print $2 }' "$results" | wan_median)
    r=$(awk -v t=$tool '$1 == t { print $3 }' "$results" | wan_median)
    b=$(awk -v t=$tool '$1 == t { print $4 }' "$results" | wan_median)
    c=$(awk -v t=$tool '$1 == t { print $5 }' "$results" | wan_median)
    bad=$(awk -v t=$tool '$1 == t && $6 != "ok"' "$results" | wc -l)
    awk -v t=$tool -v w="$w" -v r="$r" -v b="$b" -v c="$c" -v bad="$bad" -v n="$RATION_REPS" 'BEGIN {
        printf "%-9s %8.3f %9g %5g %6g %8.2f  %s\n", t, w, r, b, c, w / 6.3, (bad ? bad "/" n " BAD" : "ok") }'
done
