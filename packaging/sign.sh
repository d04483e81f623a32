#!/usr/bin/env bash
# Signs one Windows program in place with Authenticode (osslsigncode):
#   packaging/sign.sh FILE.exe
# From the environment:
#   QZLN_SIGN_CERT       the code-signing certificate, PEM or DER, with its chain if any
#   QZLN_SIGN_KEY        its private key, PEM or DER
#   QZLN_SIGN_PASS       optional: the key's password
#   QZLN_SIGN_TIMESTAMP  optional: an RFC 3161 time-stamp server, so the signature outlives
#                        the certificate
# The build calls it for the program, and makensis for the uninstaller and the installer.
set -euo pipefail
file=$1
: "${QZLN_SIGN_CERT:?}" "${QZLN_SIGN_KEY:?}"
args=(sign -certs "$QZLN_SIGN_CERT" -key "$QZLN_SIGN_KEY" -h sha256
    -n "青梧QZLN网高品质音乐下载")
[ -n "${QZLN_SIGN_PASS:-}" ] && args+=(-readpass /dev/stdin)
[ -n "${QZLN_SIGN_TIMESTAMP:-}" ] && args+=(-ts "$QZLN_SIGN_TIMESTAMP")
# Without a time-stamp server the signing time is the commit's, as for every other date.
[ -n "${SOURCE_DATE_EPOCH:-}" ] && [ -z "${QZLN_SIGN_TIMESTAMP:-}" ] && args+=(-time "$SOURCE_DATE_EPOCH")
rm -f "$file.signed"
printf '%s' "${QZLN_SIGN_PASS:-}" | osslsigncode "${args[@]}" -in "$file" -out "$file.signed" >/dev/null
mv "$file.signed" "$file"
