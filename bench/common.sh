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
        cli=$build_dir/src/cli/qzln-get
    fi
}
