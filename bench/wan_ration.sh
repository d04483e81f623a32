#!/usr/bin/env bash
# A host that rations its clients: nginx allows two connections per client address
# (limit_conn 2), answers one more with 503 and Retry-After: 1, and sends 1 MB/s per
# connection (limit_rate 1m). Six files of 2 MiB, fetched by qzln-get -j 4, wget -i and
# aria2c -j 4 as their usual list commands, on a test network of its own. Every file is
# checked by hash. Prints medians of the wall time, the requests nginx answered, its 503
# answers and connections, with qzln-get's time against what the allowance permits
# (12.6 MB at 2 MB/s: 6.3 s). Needs root.
#
#   bench/wan_ration.sh                3 runs of each tool
#   REPS=5                             more runs
#   QZLN_ARGS="--max-per-host 2"       further options for qzln-get (to compare settings)
#   TOOLS="qzln-get"                   only those tools
#   QZLN_GET=/path/qzln-get            that program instead of a release build of this tree
#   NET="--rate 16mbit"                testnet.sh options for the link as well
#
# nginx's limit_rate lets each request have its first second's worth at once (it allows
# rate x (seconds + 1)), so a request for at most 1 MiB is not slowed at all and a 2 MiB
# file takes about 1 s, not 2. The case therefore runs twice: as nginx is configured, and
# with the link itself held to the allowance (2 MB/s, tbf), where 6.3 s is the floor.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=$root/build/bench

. "$root/bench/common.sh"
bench_require nginx aria2c wget curl sha256sum
bench_need_root "the rationing host"
bench_qzln_get

RATION_WORK=$(mktemp -d /dev/shm/qzln-ration.XXXXXX)
chmod 755 "$RATION_WORK"  # nginx's workers may run as another user
trap 'rm -rf "$RATION_WORK"' EXIT
export RATION_WORK RATION_REPS=${REPS:-3} RATION_CLI=$cli RATION_ROOT=$root NGINX_BIN=$nginx_bin
export RATION_TOOLS=${TOOLS:-qzln-get wget aria2c} RATION_QZLN_ARGS=${QZLN_ARGS:-}
if [ -n "${NET+set}" ]; then nets=("$NET"); else nets=("" "--rate 16mbit"); fi
for net in "${nets[@]}"; do
    read -r -a net_options <<<"$net"
    echo
    echo "== rationing host: limit_conn 2 (503, Retry-After: 1), limit_rate 1m, 6 files of 2 MiB; link: ${net:-unshaped}"
    tests/support/testnet.sh "${net_options[@]}" -- bash bench/wan/ration.sh
done
