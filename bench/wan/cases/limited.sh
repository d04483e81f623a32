# A host that caps every connection at 1 MB/s (nginx's limit_rate), a 20 MiB file.
title="20 MiB at 1 MB/s per connection"
serve() {
    make_files 1 20M limited
    serve_nginx 1m
}
