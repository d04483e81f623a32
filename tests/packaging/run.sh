#!/usr/bin/env bash
# The release tests of ./run test: builds the release twice into build/release-test/, once
# unsigned and once signed with a throw-away self-signed certificate made here, then runs
# tests/packaging/release_test.sh on them under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
work=$root/build/release-test
rm -rf "$work"
mkdir -p "$work/cert"

QZLN_DIST_DIR=$work/unsigned scripts/dist.sh

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=QZLN test signing" \
    -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature \
    -keyout "$work/cert/key.pem" -out "$work/cert/cert.pem" 2>/dev/null
QZLN_SIGN_CERT=$work/cert/cert.pem QZLN_SIGN_KEY=$work/cert/key.pem QZLN_DIST_DIR=$work/signed scripts/dist.sh

QZLN_SIGNED_DIST=$work/signed QZLN_SIGN_CA=$work/cert/cert.pem tests/packaging/release_test.sh "$work/unsigned"
