#!/usr/bin/env bash
# 1 GiB through a local proxy: tinyproxy (HTTP; http addresses as absolute requests, https
# through CONNECT) and microsocks (SOCKS5, names resolved by the proxy), each plain and
# over TLS. On a test network of its own (tests/support/testnet.sh) where only the proxies'
# user (nobody) may reach the file server, so a tool that went around its proxy fails.
# nginx (Debian's) serves the file from a tmpfs folder; qzln-get, curl, aria2c and wget
# fetch it through each proxy, timed by hyperfine; every file is checked by hash. Prints
# the median wall times and each tool's ratio to curl's. Needs root.
#
# Peers that cannot do a case are left out of it and said so: wget and aria2c have no
# SOCKS5.
#
#   bench/wan_proxy.sh           3 runs of each tool per case
#   REPS=5 bench/wan_proxy.sh    more runs
#   QZLN_GET=/path/qzln-get      that program instead of a release build of this tree
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
reps=${REPS:-3}
build_dir=$root/build/bench

. "$root/bench/common.sh"
bench_require nginx aria2c wget curl hyperfine sha256sum python3 tinyproxy microsocks setpriv
bench_need_root "the proxy case"
. "$root/tests/support/server-user.sh"

bench_qzln_get

# Every user can read the folder: the proxies run as nobody.
serve=$(mktemp -d /dev/shm/qzln-bench-proxy.XXXXXX)
trap 'rm -rf "$serve"' EXIT
chmod 755 "$serve"
mkdir -p "$serve/files" "$serve/out" "$serve/nginx"
head -c 1073741824 /dev/urandom >"$serve/files/big.mp3"
want=$(sha256sum <"$serve/files/big.mp3" | cut -d' ' -f1)
"$root/tests/support/make-test-certs.sh" "$serve/certs" >/dev/null
chmod -R a+rX "$serve/certs"
ca=$serve/certs/ca.pem
port=18490 tls_port=18491 http_proxy_port=18492 socks_port=18493
cat >"$serve/nginx/nginx.conf" <<CONF
$(server_is_root && echo "user $SERVER_USER $SERVER_GROUP;")
worker_processes 2;
pid $serve/nginx/nginx.pid;
error_log $serve/nginx/error.log warn;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
$(bench_nginx_temps "$serve/nginx")
    default_type application/octet-stream;
    server { listen 127.0.0.1:$port; root $serve/files; }
    server {
        listen 127.0.0.1:$tls_port ssl;
        ssl_certificate $serve/certs/good.pem;
        ssl_certificate_key $serve/certs/leaf.key;
        root $serve/files;
    }
}
CONF
cat >"$serve/tinyproxy.conf" <<CONF
User nobody
Group nogroup
Port $http_proxy_port
Listen 127.0.0.1
Timeout 600
MaxClients 64
Allow 127.0.0.1
LogLevel Warning
CONF

out=$serve/out
http_proxy_url=http://127.0.0.1:$http_proxy_port
socks_url=socks5h://127.0.0.1:$socks_port
# One hyperfine run per case: CASE NAME, the address, then "tool|command" pairs.
cat >"$serve/inner.sh" <<INNER
set -e
"$nginx_bin" -e "$serve/nginx/error.log" -p "$serve/nginx" -c "$serve/nginx/nginx.conf"
tinyproxy -d -c "$serve/tinyproxy.conf" >"$serve/tinyproxy.log" 2>&1 &
tp=\$!
setpriv --reuid=nobody --regid=nogroup --clear-groups microsocks -i 127.0.0.1 -p $socks_port >/dev/null 2>&1 &
ms=\$!
trap 'kill \$tp \$ms \$(cat "$serve/nginx/nginx.pid") 2>/dev/null || true' EXIT
for _ in \$(seq 50); do curl -s -o /dev/null -r 0-0 -x $http_proxy_url http://127.0.0.1:$port/big.mp3 && break; sleep 0.1; done
for _ in \$(seq 50); do curl -s -o /dev/null -r 0-0 -x $socks_url http://127.0.0.1:$port/big.mp3 && break; sleep 0.1; done
# After each tool's last run its file alone is there (each run starts on an empty folder).
cat >"$serve/check.sh" <<'CHECK'
for f in q/big.mp3 curl.mp3 aria2c.mp3 wget.mp3; do
    [ -e "\$2/\$f" ] || continue
    if [ "\$(sha256sum <"\$2/\$f" | cut -d' ' -f1)" = "\$3" ]; then echo "\$1 \$f ok"; else echo "\$1 \$f wrong"; fi
done >>"\$4"
CHECK
run_case() {
    local name=\$1; shift
    local args=()
    for pair in "\$@"; do args+=(-n "\${pair%%|*}" "\${pair#*|}"); done
    hyperfine --style basic --runs $reps --warmup 1 -i --export-json "$serve/\$name.json" \\
        --prepare 'rm -rf $out/* && mkdir -p $out/q' \\
        --cleanup "bash $serve/check.sh \$name $out $want $serve/checks" "\${args[@]}" >/dev/null
}
plain=http://127.0.0.1:$port/big.mp3
secure=https://127.0.0.1:$tls_port/big.mp3
run_case http-plain \\
    "qzln-get|$cli -q -d $out/q --proxy $http_proxy_url \$plain" \\
    "curl|curl -s -x $http_proxy_url -o $out/curl.mp3 \$plain" \\
    "aria2c|aria2c -q -x5 -s5 --all-proxy=$http_proxy_url --allow-overwrite=true -d $out -o aria2c.mp3 \$plain" \\
    "wget|wget -q -e use_proxy=on -e http_proxy=$http_proxy_url -O $out/wget.mp3 \$plain"
run_case http-tls \\
    "qzln-get|$cli -q -d $out/q --ca-file $ca --proxy $http_proxy_url \$secure" \\
    "curl|curl -s --cacert $ca -x $http_proxy_url -o $out/curl.mp3 \$secure" \\
    "aria2c|aria2c -q -x5 -s5 --ca-certificate=$ca --all-proxy=$http_proxy_url --allow-overwrite=true -d $out -o aria2c.mp3 \$secure" \\
    "wget|wget -q --ca-certificate=$ca -e use_proxy=on -e https_proxy=$http_proxy_url -O $out/wget.mp3 \$secure"
run_case socks-plain \\
    "qzln-get|$cli -q -d $out/q --proxy $socks_url \$plain" \\
    "curl|curl -s -x $socks_url -o $out/curl.mp3 \$plain"
run_case socks-tls \\
    "qzln-get|$cli -q -d $out/q --ca-file $ca --proxy $socks_url \$secure" \\
    "curl|curl -s --cacert $ca -x $socks_url -o $out/curl.mp3 \$secure"
INNER
echo "== 1 GiB through a local proxy ($reps runs each, after one warm-up)"
tests/support/testnet.sh --rule "tcp dport { $port, $tls_port } meta skuid != nobody reject with tcp reset" \
    -- env -u http_proxy -u https_proxy -u all_proxy -u HTTPS_PROXY -u ALL_PROXY bash "$serve/inner.sh"
sed 's/^/  file /' "$serve/checks"
python3 - "$serve" <<'PY'
import json, os, statistics, sys
print("  %-12s %-9s %9s %9s %9s  %s" % ("case", "tool", "median s", "min s", "max s", "to curl"))
for case in ["http-plain", "http-tls", "socks-plain", "socks-tls"]:
    path = os.path.join(sys.argv[1], case + ".json")
    if not os.path.exists(path):
        continue
    results = {r["command"]: r for r in json.load(open(path))["results"]}
    curl = statistics.median(results["curl"]["times"])
    for name, r in results.items():
        t = r["times"]
        failed = " (failed)" if any(code != 0 for code in r.get("exit_codes", [])) else ""
        print("  %-12s %-9s %9.3f %9.3f %9.3f  %.2fx%s" % (case, name, statistics.median(t), min(t), max(t),
                                                         statistics.median(t) / curl, failed))
    if case.startswith("socks"):
        print("  %-12s %-9s %s" % (case, "aria2c", "no SOCKS5 support"))
        print("  %-12s %-9s %s" % (case, "wget", "no SOCKS5 support"))
PY
