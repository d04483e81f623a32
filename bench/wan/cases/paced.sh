# A throttled host: every connection gets 8 KiB every 200 ms (40 KB/s), a 400 KB file.
title="400 KB, 8 KiB every 200 ms per connection"
serve() {
    make_files 1 400000 paced
    serve_wan --burst 8192 200
}
