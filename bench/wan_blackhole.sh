#!/usr/bin/env bash
# Time to a complete 10 MiB file when the name's first address goes nowhere: on a test
# network of its own (tests/support/testnet.sh), the name dual.qzln.test gives ::1 first
# and 127.0.0.1 second, and TCP over IPv6 is dropped, as on a network with a broken IPv6
# route. nginx (Debian's) serves the file on 127.0.0.1 from a tmpfs folder; qzln-get, curl,
# aria2c and wget each fetch it, timed by hyperfine. Every file is checked by hash. Prints
# the median wall times and each tool's distance to curl's. Needs root.
#
#   bench/wan_blackhole.sh         5 runs of each tool
#   REPS=9 bench/wan_blackhole.sh  more runs
#   WGET_CAP=30                    seconds wget may take (default 15): it tries the
#                                  addresses one after the other and waits on the dead one
#                                  until the kernel gives up (about two minutes)
#   QZLN_GET=/path/qzln-get        that program instead of a release build of this tree
#
# aria2c gets --async-dns=false: its own resolver asks DNS servers only, and the test
# network has a hosts file, no DNS server.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
reps=${REPS:-5}
wget_cap=${WGET_CAP:-15}
build_dir=$root/build/bench

. "$root/bench/common.sh"
bench_require nginx aria2c wget curl hyperfine sha256sum python3
bench_need_root "the black-hole case"
. "$root/tests/support/server-user.sh"

bench_qzln_get

serve=$(mktemp -d /dev/shm/qzln-bench-wan.XXXXXX)
trap 'rm -rf "$serve"' EXIT
mkdir -p "$serve/files" "$serve/out"
head -c 10485760 /dev/urandom >"$serve/files/a.mp3"
want=$(sha256sum <"$serve/files/a.mp3" | cut -d' ' -f1)
port=18480
cat >"$serve/nginx.conf" <<CONF
$(server_is_root && echo "user $SERVER_USER $SERVER_GROUP;")
worker_processes 1;
pid $serve/nginx.pid;
error_log $serve/error.log warn;
events { worker_connections 128; }
http {
    access_log off;
    default_type application/octet-stream;
    server { listen 127.0.0.1:$port; root $serve/files; }
}
CONF

url=http://dual.qzln.test:$port/a.mp3
out=$serve/out
# Inside the test network: nginx, then each tool timed on a fresh output folder.
cat >"$serve/inner.sh" <<INNER
set -e
"$nginx_bin" -e "$serve/error.log" -p "$serve" -c "$serve/nginx.conf"
trap 'kill \$(cat "$serve/nginx.pid")' EXIT
for _ in \$(seq 50); do curl -s -o /dev/null http://127.0.0.1:$port/a.mp3 && break; sleep 0.1; done
# One --prepare per command, in their order: each clears only its own output.
hyperfine --style basic --runs $reps --warmup 1 -i --export-json "$serve/times.json" \\
    --prepare 'rm -rf $out/q && mkdir -p $out/q' --prepare 'rm -f $out/curl.mp3' \\
    --prepare 'rm -f $out/aria2c.mp3' --prepare 'rm -f $out/wget.mp3' \\
    -n qzln-get '$cli -q -d $out/q $url' \\
    -n curl 'curl -s -o $out/curl.mp3 $url' \\
    -n aria2c 'aria2c -q --async-dns=false -x5 -s5 --allow-overwrite=true -d $out -o aria2c.mp3 $url' \\
    -n wget 'timeout $wget_cap wget -q -O $out/wget.mp3 $url' >/dev/null
for f in q/a.mp3 curl.mp3 aria2c.mp3 wget.mp3; do
    if [ -f "$out/\$f" ] && [ "\$(sha256sum <"$out/\$f" | cut -d' ' -f1)" = "$want" ]; then echo "\$f ok"; else echo "\$f missing or wrong"; fi
done >"$serve/checks"
INNER
echo "== 10 MiB with black-holed IPv6 ($reps runs each, after one warm-up)"
tests/support/testnet.sh --hosts tests/support/reach.hosts --rule "meta nfproto ipv6 meta l4proto tcp drop" \
    -- bash "$serve/inner.sh"
sed 's/^/  file /' "$serve/checks"
python3 - "$serve/times.json" "$wget_cap" <<'PY'
import json, statistics, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
curl = statistics.median(results["curl"]["times"])
print("  %-9s %9s %9s %9s  %s" % ("tool", "median s", "min s", "max s", "to curl"))
for name, r in results.items():
    t = r["times"]
    failed = any(code != 0 for code in r.get("exit_codes", []))
    note = " (did not finish within %s s)" % sys.argv[2] if name == "wget" and failed else (" (failed)" if failed else "")
    print("  %-9s %9.3f %9.3f %9.3f  %+.3f s%s" % (name, statistics.median(t), min(t), max(t), statistics.median(t) - curl, note))
PY
