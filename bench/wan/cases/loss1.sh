# A long 80 Mbit/s link with 1 % of the packets lost, a 40 MiB file.
title="40 MiB at 80 Mbit/s, 1 % loss"
net=(--rate 80mbit --loss 1 --no-offload)
serve() {
    make_files 1 40M loss1
    serve_nginx
}
