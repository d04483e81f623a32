#!/usr/bin/env bash
# Makes the TLS test certificates in DIR: a test CA and leaves for localhost/127.0.0.1
# (good, expired), for another name (wronghost) and from a CA that nobody trusts
# (untrusted). RSA, which every TLS stack under test verifies. Made afresh on each run.
set -euo pipefail
dir=${1:?usage: make-test-certs.sh DIR}
mkdir -p "$dir"
cd "$dir"
rm -f ./*.pem ./*.key ./*.srl ./*.csr ./*.ext
new_ca() {  # NAME CN
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -subj "/CN=$2" -days 3650 \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
leaf() {  # NAME CA DAYS SAN
    printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
        "$4" >"$1.ext"
    openssl x509 -req -in leaf.csr -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days "$3" -extfile "$1.ext" \
        -out "$1.pem" 2>/dev/null
}
new_ca ca "QZLN Test CA"
new_ca other-ca "QZLN Untrusted Test CA"
openssl req -new -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -subj "/CN=localhost" 2>/dev/null
leaf good ca 30 "DNS:localhost,IP:127.0.0.1"
leaf wronghost ca 30 "DNS:wrong.example"
leaf expired ca -1 "DNS:localhost,IP:127.0.0.1"  # it ended a day ago
leaf untrusted other-ca 30 "DNS:localhost,IP:127.0.0.1"
rm -f ./*.csr ./*.ext ./*.srl
