# Sourced by the benchmark scripts: the tools a case needs, root for the test network, and
# the release qzln-get they measure. Expects $root (the project) and $build_dir.

# bench_require TOOL...: every tool is there (nginx may sit in /usr/sbin); sets nginx_bin.
bench_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { [ -x /usr/sbin/nginx ] && [ "$tool" = nginx ]; } ||
            { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
    done
    nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
}

# bench_need_root WHAT: the case makes a network namespace.
bench_need_root() {
    [ "$(id -u)" = 0 ] || { echo "bench: $1 needs root (a network namespace)" >&2; exit 1; }
}

# Sets cli: $QZLN_GET, or qzln-get built for release in $build_dir.
bench_qzln_get() {
    cli=${QZLN_GET:-}
    if [ -z "$cli" ]; then
        echo "== building qzln-get (release)"
        cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$build_dir" -j 2 --target qzln-get >/dev/null
        cli=$build_dir/src/app/qzln-get
    fi
}

# bench_start_nginx FOLDER URL WHAT: nginx with FOLDER/nginx.conf in the background
# (nginx_pid), ready once URL answers; WHAT names what it serves in the failure line.
bench_start_nginx() {
    "$nginx_bin" -p "$1" -c "$1/nginx.conf" -g 'daemon off;' &
    nginx_pid=$!
    for _ in $(seq 50); do
        curl -sf -o /dev/null "$2" && return 0
        sleep 0.1
    done
    echo "bench: nginx does not serve the $3" >&2
    cat "$1/error.log" >&2
    exit 1
}

# bench_nginx_temps FOLDER: the lines of an nginx http block that keep its temporary folders
# inside FOLDER, for the configurations the benchmarks write.
bench_nginx_temps() {
    local t
    for t in client_body:body proxy:proxy fastcgi:fastcgi uwsgi:uwsgi scgi:scgi; do
        printf '    %s_temp_path "%s/%s";\n' "${t%%:*}" "$1" "${t#*:}"
    done
}
