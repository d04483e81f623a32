# A long 80 Mbit/s link with 0 % of the packets lost, a 40 MiB file.
title="40 MiB at 80 Mbit/s, 0 % loss"
net=(--rate 80mbit --no-offload)
serve() {
    make_files 1 40M loss0
    serve_nginx
}
