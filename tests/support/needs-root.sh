#!/usr/bin/env sh
# Runs the command when the tools of the test networks are at hand (root, ip, nft,
# unshare); otherwise exits 77, which ctest reports as a skipped test.
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null || ! command -v nft >/dev/null ||
    ! command -v unshare >/dev/null; then
    echo "skipped: a test network needs root, ip, nft and unshare"
    exit 77
fi
exec "$@"
