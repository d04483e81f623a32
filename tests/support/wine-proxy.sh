#!/usr/bin/env bash
# An HTTP proxy (Debian's tinyproxy, HTTP and CONNECT) on loopback for the Windows tests
# under Wine, which set it as the user's system proxy; started and stopped by ctest
# around them.
#   wine-proxy.sh start DIR   writes DIR/port; DIR/tinyproxy.log records each request
#   wine-proxy.sh stop DIR    also clears the system proxy from the Wine prefix, should a
#                             test have ended before putting the registry back
# tinyproxy adds "Via: ... (tinyproxy/...)" to what it forwards: the origin's record shows
# which requests came through it.
set -euo pipefail
cmd=${1:?usage: wine-proxy.sh start DIR | stop DIR}
dir=$(realpath -m "${2:?}")  # tinyproxy leaves the working folder when it detaches
case $cmd in
stop)
    if [ -f "$dir/tinyproxy.pid" ]; then kill "$(cat "$dir/tinyproxy.pid")" 2>/dev/null || true; fi
    if [ -n "${WINEPREFIX:-}" ] && command -v wine >/dev/null; then
        key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
        for v in ProxyEnable ProxyServer ProxyOverride AutoConfigURL; do
            wine reg delete "$key" /v $v /f >/dev/null 2>&1 || true
        done
        wine reg delete "$key\\Connections" /v DefaultConnectionSettings /f >/dev/null 2>&1 || true
    fi
    exit 0
    ;;
start) ;;
*) exit 2 ;;
esac
"$0" stop "$dir"
rm -rf "$dir"
mkdir -p "$dir"
chmod 0755 "$dir"
tinyproxy_bin=$(command -v tinyproxy || echo /usr/bin/tinyproxy)
for attempt in $(seq 20); do
    port=$((20000 + RANDOM % 20000))
    # As the test's own user (no User line), so that it can write its log here wherever
    # the build folder is.
    cat >"$dir/tinyproxy.conf" <<CONF
Port $port
Listen 127.0.0.1
Timeout 60
MaxClients 64
PidFile "$dir/tinyproxy.pid"
LogFile "$dir/tinyproxy.log"
LogLevel Info
CONF
    rm -f "$dir/tinyproxy.pid"
    "$tinyproxy_bin" -c "$dir/tinyproxy.conf" 2>>"$dir/start.log" || continue
    for _ in $(seq 50); do
        if grep -q "Starting main loop" "$dir/tinyproxy.log" 2>/dev/null; then
            echo "$port" >"$dir/port"
            exit 0
        fi
        if grep -q "Could not create listening sockets" "$dir/tinyproxy.log" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    [ -f "$dir/tinyproxy.pid" ] && kill "$(cat "$dir/tinyproxy.pid")" 2>/dev/null || true
    rm -f "$dir/tinyproxy.log"
done
echo "wine-proxy: tinyproxy does not start" >&2
cat "$dir/start.log" "$dir/tinyproxy.log" >&2 2>/dev/null || true
exit 1
