# Many small files from one host at 80 Mbit/s, four at once.
title="200 files of 256 KiB at 80 Mbit/s, 4 at once"
net=(--rate 80mbit --no-offload)
tools="qzln-get wget aria2c"
jobs=4
serve() {
    make_files 200 256K small
    serve_nginx
}
