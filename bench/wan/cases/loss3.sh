# A long 80 Mbit/s link with 3 % of the packets lost, a 40 MiB file.
title="40 MiB at 80 Mbit/s, 3 % loss"
net=(--rate 80mbit --loss 3 --no-offload)
serve() {
    make_files 1 40M loss3
    serve_nginx
}
