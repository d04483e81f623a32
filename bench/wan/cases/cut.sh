# A server that drops every connection after 0.5 to 3 MiB of body, a 20 MiB file.
title="20 MiB, each connection cut after 0.5-3 MiB"
serve() {
    make_files 1 20M cut
    serve_wan --cut 524288 3145728
}
