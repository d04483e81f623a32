#!/usr/bin/env bash
# Runs a command on a test network of its own: a fresh network namespace that holds only
# loopback (127.0.0.1/8 and ::1), optionally slowed, lossy, filtered, with a hosts file of
# the test's own. Shared by the network tests and `./run bench`; needs root.
#
#   testnet.sh [--rate RATE] [--loss PCT] [--hosts FILE] [--rule 'NFT RULE']... [--no-offload]
#              -- CMD [ARGS...]
#
#   --rate RATE     a tbf cap on lo, in tc's units (80mbit; 1mbps is a megabyte a second)
#   --loss PCT      drops PCT percent of TCP packets at random (nft numgen), both ways
#   --hosts FILE    FILE stands at /etc/hosts for CMD (bind-mounted in a private mount
#                   namespace; the machine's own file is never touched)
#   --hosts-only    with --hosts: names are looked up in that file alone, so a name not in
#                   it gets the resolver's definite "no such name", as from a DNS server
#                   (otherwise the lookup finds no DNS server and fails as if for a while)
#   --rule RULE     added to the chain `output` of table `inet testnet` (a filter hook on
#                   output), e.g. 'ip6 daddr ::1 tcp dport 8080 drop' or
#                   'tcp dport 8080 meta skuid != nobody drop'
#   --no-offload    turns off lo's segmentation offloads, so that tbf paces real packets
#                   instead of 64 KiB super-packets
#
# Exits with CMD's status. The namespace is removed whatever happens (also on Ctrl+C).
set -euo pipefail

rate= loss= hosts= offload=1 hosts_only=0
rules=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rate) rate=$2; shift 2 ;;
        --loss) loss=$2; shift 2 ;;
        --hosts) hosts=$2; shift 2 ;;
        --hosts-only) hosts_only=1; shift ;;
        --rule) rules+=("$2"); shift 2 ;;
        --no-offload) offload=0; shift ;;
        --) shift; break ;;
        *) echo "testnet.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ $# -gt 0 ] || { echo "testnet.sh: no command" >&2; exit 2; }
[ -z "$hosts" ] || [ -r "$hosts" ] || { echo "testnet.sh: cannot read $hosts" >&2; exit 2; }
hosts=${hosts:+$(realpath "$hosts")}

ns="qzln-$$-$RANDOM"
nsswitch=
cleanup() {
    ip netns delete "$ns" 2>/dev/null || true
    [ -z "$nsswitch" ] || rm -f "$nsswitch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
ip netns add "$ns"
in_ns() { ip netns exec "$ns" "$@"; }

in_ns ip link set lo up
# ::1 comes with lo; wait until it is usable rather than tentative.
for _ in $(seq 50); do
    in_ns ip -6 addr show dev lo | grep -q '::1' && ! in_ns ip -6 addr show dev lo | grep -q tentative && break
    sleep 0.02
done
[ "$offload" = 1 ] || in_ns ethtool -K lo tso off gso off gro off >/dev/null 2>&1 || true
# An Ethernet-sized MTU when the link is shaped, so that a cap or a loss applies to packets
# of the size users' links carry, not to 64 KiB loopback frames.
if [ -n "$rate$loss" ]; then in_ns ip link set lo mtu 1500; fi
[ -z "$rate" ] || in_ns tc qdisc add dev lo root tbf rate "$rate" burst 64kb latency 400ms

{
    echo "table inet testnet {"
    echo "  chain output { type filter hook output priority 0; policy accept; }"
    echo "  chain input { type filter hook input priority 0; policy accept; }"
    echo "}"
    for r in "${rules[@]}"; do echo "add rule inet testnet output $r"; done
    if [ -n "$loss" ]; then
        # numgen draws 0..9999 for every packet: below PCT*100 is dropped.
        per10k=$(awk -v p="$loss" 'BEGIN { printf "%d", p * 100 }')
        echo "add rule inet testnet input meta l4proto tcp numgen random mod 10000 < $per10k drop"
    fi
} | in_ns nft -f -

# The hosts file and the command in a mount namespace of their own.
set +e
if [ -n "$hosts" ] && [ "$hosts_only" = 1 ]; then
    nsswitch=$(mktemp /tmp/qzln-nsswitch.XXXXXX)
    chmod 644 "$nsswitch"
    sed 's/^hosts:.*/hosts: files/' /etc/nsswitch.conf >"$nsswitch"
    in_ns unshare -m --propagation private sh -c \
        'mount --bind "$0" /etc/hosts && mount --bind "$1" /etc/nsswitch.conf && shift && exec "$@"' \
        "$hosts" "$nsswitch" "$@"
elif [ -n "$hosts" ]; then
    in_ns unshare -m --propagation private sh -c 'mount --bind "$0" /etc/hosts && exec "$@"' "$hosts" "$@"
else
    in_ns "$@"
fi
status=$?
set -e
exit $status
