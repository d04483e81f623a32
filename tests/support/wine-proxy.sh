#!/usr/bin/env bash
# An HTTP proxy (Debian's tinyproxy, HTTP and CONNECT) and a SOCKS5 proxy (microsocks) on
# loopback for the Windows tests under Wine, which set the first as the user's system
# proxy; started and stopped by ctest around them.
#   wine-proxy.sh start DIR   writes DIR/port and DIR/socks_port; DIR/tinyproxy.log records
#                             each request, DIR/microsocks.log each connection
#   wine-proxy.sh stop DIR    also clears the system proxy from the Wine prefix, should a
#                             test have ended before putting the registry back
# tinyproxy adds "Via: ... (tinyproxy/...)" to what it forwards: the origin's record shows
# which requests came through it.
set -euo pipefail
cmd=${1:?usage: wine-proxy.sh start DIR | stop DIR}
dir=$(realpath -m "${2:?}")  # tinyproxy leaves the working folder when it detaches
case $cmd in
stop)
    for pidfile in "$dir/tinyproxy.pid" "$dir/microsocks.pid"; do
        if [ -f "$pidfile" ]; then kill "$(cat "$pidfile")" 2>/dev/null || true; fi
    done
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$dir" ] && command -v wine >/dev/null; then
        key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
        printf 'REGEDIT4\r\n\r\n[%s]\r\n"ProxyEnable"=-\r\n"ProxyServer"=-\r\n"ProxyOverride"=-\r\n"AutoConfigURL"=-\r\n\r\n[%s\\Connections]\r\n"DefaultConnectionSettings"=-\r\n' \
            "$key" "$key" >"$dir/clear.reg"
        wine regedit /S "Z:${dir//\//\\}\\clear.reg" >/dev/null 2>&1 || true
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
# A SOCKS5 proxy beside it (microsocks, which logs each connection it makes): DIR/socks_port.
start_socks() {
    local microsocks_bin socks_port
    microsocks_bin=$(command -v microsocks || echo /usr/bin/microsocks)
    for _ in $(seq 20); do
        socks_port=$((20000 + RANDOM % 20000))
        "$microsocks_bin" -i 127.0.0.1 -p "$socks_port" >"$dir/microsocks.log" 2>&1 &
        echo $! >"$dir/microsocks.pid"
        sleep 0.2
        if kill -0 "$(cat "$dir/microsocks.pid")" 2>/dev/null; then
            echo "$socks_port" >"$dir/socks_port"
            return 0
        fi
    done
    echo "wine-proxy: microsocks does not start" >&2
    exit 1
}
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
            start_socks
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
