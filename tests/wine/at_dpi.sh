#!/usr/bin/env bash
# Runs a command with Wine's display scale set to DPI, then puts the scale back as it was, also
# on failure, so that the other tests of the session find the prefix as they left it:
#   tests/wine/at_dpi.sh DPI CMD...
# Inside a Wine session (scripts/wine-session.sh). Wine reads LogPixels when a program starts,
# so programs started by CMD see the new scale; the wineserver can keep running.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 DPI CMD..." >&2; exit 2; }
dpi=$1
shift

keys=('HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts')
previous=()
for key in "${keys[@]}"; do
    # "    LogPixels    REG_DWORD    0x90", or nothing when the value is not set.
    value=$(wine reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" { print $3 }' || true)
    previous+=("${value:-none}")
done

restore() {
    for i in "${!keys[@]}"; do
        if [ "${previous[$i]}" = none ]; then
            wine reg delete "${keys[$i]}" /v LogPixels /f >/dev/null 2>&1 || true
        else
            wine reg add "${keys[$i]}" /v LogPixels /t REG_DWORD /d "$((previous[i]))" /f >/dev/null 2>&1 || true
        fi
    done
}
trap restore EXIT

for key in "${keys[@]}"; do
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
done
status=0
"$@" || status=$?
exit $status
