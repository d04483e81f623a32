#!/usr/bin/env bash
# Bytes fetched again after a download was killed at half: on a test network of its own
# (tests/support/testnet.sh) capped at RATE, nginx (Debian's) serves a 200 MiB file from a
# tmpfs folder and logs the body bytes of every answer. Each tool starts the download, is
# killed with SIGKILL when about half of the file's time has passed, and is run again to the
# end: qzln-get (five connections), curl -C -, wget -c, aria2c -c -x5 -s5 and axel -n 5.
# From nginx's log: what the first run got, what the second fetched, and the second against
# the part that was missing (1.00 is perfect; the goal for qzln-get is the missing part plus
# about one second of transfer). Every file is checked by hash. Needs root.
#
#   bench/wan_resume.sh               200 MiB at 200mbit
#   SIZE_MIB=50 RATE=100mbit bench/wan_resume.sh
#   QZLN_GET=/path/qzln-get           that program instead of a release build of this tree
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
size_mib=${SIZE_MIB:-200}
rate=${RATE:-200mbit}
build_dir=$root/build/bench

. "$root/bench/common.sh"
bench_require nginx aria2c axel wget curl sha256sum python3
bench_need_root "the resume case"
. "$root/tests/support/server-user.sh"

bench_qzln_get

serve=$(mktemp -d /dev/shm/qzln-bench-resume.XXXXXX)
trap 'rm -rf "$serve"' EXIT
mkdir -p "$serve/files" "$serve/out"
head -c $((size_mib * 1048576)) /dev/urandom >"$serve/files/a.mp3"
want=$(sha256sum <"$serve/files/a.mp3" | cut -d' ' -f1)
port=18490
cat >"$serve/nginx.conf" <<CONF
$(server_is_root && echo "user $SERVER_USER $SERVER_GROUP;")
worker_processes 1;
pid $serve/nginx.pid;
error_log $serve/error.log warn;
events { worker_connections 128; }
http {
    log_format bytes '\$body_bytes_sent';
    access_log $serve/access.log bytes;
    default_type application/octet-stream;
    server { listen 127.0.0.1:$port; root $serve/files; }
}
CONF

url=http://127.0.0.1:$port/a.mp3
out=$serve/out
# The time of half the file at the cap, in seconds (tc's units: mbit is 10^6 bits a second).
rate_bytes() {
    python3 -c 'import re, sys; r = sys.argv[1]; n = float(re.match(r"[0-9.]+", r).group())
print(n * {"kbit": 1e3, "mbit": 1e6, "gbit": 1e9, "kbps": 8e3, "mbps": 8e6}[re.sub(r"^[0-9.]+", "", r) or "mbit"] / 8)' "$1"
}
per_second=$(rate_bytes "$rate")
half=$(python3 -c "print(round($size_mib * 1048576 / 2 / $per_second, 2))")

# Inside the test network: nginx, then each tool killed at half and run again.
cat >"$serve/inner.sh" <<INNER
set -u
"$nginx_bin" -e "$serve/error.log" -p "$serve" -c "$serve/nginx.conf"
trap 'kill \$(cat "$serve/nginx.pid")' EXIT
for _ in \$(seq 50); do curl -s -o /dev/null -r 0-0 $url && break; sleep 0.1; done
# sent: the body bytes nginx has logged so far (an answer is logged when it ends).
sent() { awk '{ s += \$1 } END { print s + 0 }' "$serve/access.log"; }
for tool in qzln-get curl wget aria2c axel; do
    mkdir -p "$out/\$tool"
    case \$tool in
    qzln-get) cmd="$cli -q -d $out/qzln-get $url" ;;
    curl) cmd="curl -s -C - -o $out/curl/a.mp3 $url" ;;
    wget) cmd="wget -q -c -O $out/wget/a.mp3 $url" ;;
    aria2c) cmd="aria2c -q -c -x5 -s5 -d $out/aria2c -o a.mp3 $url" ;;
    axel) cmd="axel -q -n 5 -o $out/axel/a.mp3 $url" ;;
    esac
    before=\$(sent)
    \$cmd >/dev/null 2>&1 &
    pid=\$!
    sleep $half
    kill -9 \$pid 2>/dev/null
    wait \$pid 2>/dev/null
    sleep 1  # nginx logs the cut answers once it sees them closed
    first=\$((\$(sent) - before))
    t0=\$EPOCHREALTIME
    \$cmd >/dev/null 2>&1
    code=\$?
    t1=\$EPOCHREALTIME
    sleep 0.5
    again=\$((\$(sent) - before - first))
    if [ \$code -eq 0 ] && [ "\$(sha256sum <"$out/\$tool/a.mp3" | cut -d' ' -f1)" = "$want" ]; then ok=ok; else ok=BAD; fi
    echo "\$tool \$first \$again \$(awk -v a=\$t0 -v b=\$t1 'BEGIN { print b - a }') \$ok"
    rm -rf "$out/\$tool"
done >"$serve/results"
INNER
echo "== ${size_mib} MiB at $rate, killed after ${half} s, then run again"
tests/support/testnet.sh --rate "$rate" -- bash "$serve/inner.sh"
python3 - "$serve/results" $((size_mib * 1048576)) "$rate" "$per_second" <<'PY'
import sys
size = int(sys.argv[2])
rate = sys.argv[3]
second = float(sys.argv[4])
print("  %-9s %12s %12s %12s %8s %8s  %s" % ("tool", "first MB", "missing MB", "again MB", "again/", "2nd run", "hash"))
print("  %-9s %12s %12s %12s %8s %8s" % ("", "", "", "", "missing", "s"))
for line in open(sys.argv[1]):
    tool, first, again, secs, ok = line.split()
    first, again = int(first), int(again)
    missing = max(size - first, 1)
    print("  %-9s %12.1f %12.1f %12.1f %8.2f %8.2f  %s" % (tool, first / 1e6, missing / 1e6, again / 1e6,
                                                         again / missing, float(secs), ok))
print("  one second of transfer at %s: %.1f MB; goal for qzln-get: again <= missing + that" % (rate, second / 1e6))
PY
