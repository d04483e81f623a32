#!/usr/bin/env bash
# A local https site for the Windows tests under Wine (they have no TLS server of their
# own): Debian's nginx on loopback with the test certificates, started and stopped by
# ctest around them.
#   tls-site.sh start DIR CERTS   serves DIR/files; writes DIR/ports ("good bad plain")
#   tls-site.sh stop DIR
# good: the leaf for 127.0.0.1/localhost from the test CA; bad: the one from a CA nobody
# trusts; plain: http, with /to-https/X answered 301 to good's X (a fragment in the Location).
# On good, /to-http/X is answered 302 to plain's X.
set -euo pipefail
cmd=${1:?usage: tls-site.sh start DIR CERTS | stop DIR}
dir=${2:?}
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
. "$(dirname "$0")/server-user.sh"
case $cmd in
stop)
    if [ -f "$dir/nginx.pid" ]; then kill "$(cat "$dir/nginx.pid")" 2>/dev/null || true; fi
    exit 0
    ;;
start) ;;
*) exit 2 ;;
esac
certs=${3:?}
"$0" stop "$dir"
rm -rf "$dir"
mkdir -p "$dir/files" "$dir/tmp"
head -c 3000017 /dev/urandom >"$dir/files/big.bin"
printf '<html><script>var a="https page \xe4\xb8\xad";</script></html>' >"$dir/files/page.html"
chmod -R a+rX "$dir"
# Paths go into nginx's configuration as quoted strings: the clone's folder may hold spaces.
q() { local s=${1//\\/\\\\}; printf '"%s"' "${s//\"/\\\"}"; }
for attempt in $(seq 20); do
    base=$((20000 + RANDOM % 20000))
    good=$base bad=$((base + 1)) plain=$((base + 2))
    # The workers run as the test's own user, who can read the files wherever the clone is.
    user_line=
    if server_is_root; then user_line="user $SERVER_USER $SERVER_GROUP;"; fi
    cat >"$dir/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $(q "$dir/nginx.pid");
error_log $(q "$dir/error.log") warn;
events { worker_connections 128; }
http {
    access_log off;
    default_type application/octet-stream;
    client_body_temp_path $(q "$dir/tmp/body");
    proxy_temp_path $(q "$dir/tmp/proxy");
    fastcgi_temp_path $(q "$dir/tmp/fastcgi");
    uwsgi_temp_path $(q "$dir/tmp/uwsgi");
    scgi_temp_path $(q "$dir/tmp/scgi");
    ssl_protocols TLSv1.2 TLSv1.3;
    server {
        listen 127.0.0.1:$good ssl;
        ssl_certificate $(q "$certs/good.pem");
        ssl_certificate_key $(q "$certs/leaf.key");
        root $(q "$dir/files");
        location ~ ^/to-http/(.*)\$ { return 302 http://127.0.0.1:$plain/\$1; }
    }
    server {
        listen 127.0.0.1:$bad ssl;
        ssl_certificate $(q "$certs/untrusted.pem");
        ssl_certificate_key $(q "$certs/leaf.key");
        root $(q "$dir/files");
    }
    server {
        listen 127.0.0.1:$plain;
        root $(q "$dir/files");
        location ~ ^/to-https/(.*)\$ { return 301 https://127.0.0.1:$good/\$1#fragmentpart; }
    }
}
CONF
    if "$nginx_bin" -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" 2>/dev/null; then
        echo "$good $bad $plain" >"$dir/ports"
        exit 0
    fi
done
echo "tls-site: nginx does not start" >&2
cat "$dir/error.log" >&2 || true
exit 1
