#!/usr/bin/env bash
# The release as a Windows user meets it, under Wine in a fresh prefix of its own:
#   tests/packaging/release_test.sh DIST_DIR [WINDOWS_BUILD_DIR]
# DIST_DIR holds what ./run dist built; WINDOWS_BUILD_DIR (default build/windows) the driver.
# With QZLN_SIGNED_DIST (a signed build) and QZLN_SIGN_CA (its certificate), that installer
# is installed too, and the signatures of program, uninstaller and installer are verified.
# The installer's pages are clicked through once with screenshots to out/installer-*.png;
# then the silent install, installing again, a running program during install and uninstall,
# the uninstall with and without a file of the user's, and the zip unpacked into a path with
# Chinese characters and spaces.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${1:-}" != --inside ]; then
    dist=$(cd "${1:?usage: $0 DIST_DIR [WINDOWS_BUILD_DIR]}" && pwd)
    win_dir=$(cd "${2:-$root/build/windows}" && pwd)
    prefix=$root/build/wineprefix-release
    rm -rf "$prefix"
    QZLN_WINEPREFIX=$prefix QZLN_WINE_LOCALE=zh_CN.UTF-8 QZLN_WINE_TIMEOUT=900 exec "$root/scripts/wine-session.sh" "$0" --inside "$dist" "$win_dir"
fi
dist=$2
win_dir=$3
out=$root/out
mkdir -p "$out"

product=青梧QZLN网高品质音乐下载
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QZLN'
setup=$(ls "$dist"/qzln-*-setup.exe)
zip=$(ls "$dist"/qzln-*-win64.zip)
version=${setup##*/}  # the file's own name: a folder above may be named qzln-something too
version=${version#qzln-}
version=${version%-setup.exe}

failures=0
failed=()
pass() { echo "ok:   $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); failed+=("$*"); }
check() {  # DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

winenv() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unix() { winepath -u "$1" 2>/dev/null; }
driver() { wine "$win_dir/bin/qzln_driver.exe" "$@" 2>/dev/null | tr -d '\r'; }
# reg prints in the ANSI code page, 936 in this session.
reg() { wine reg "$@" 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r'; }
reg_value() {  # NAME: the value's data as reg query prints it, nothing when it is missing
    reg query "$key" /v "$1" | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
uninstall_entries() {  # how many entries of the list of programs name the product
    reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | grep -c "DisplayName.*REG_SZ.*$product" || true
}
# Starts the program, waits for its main window, presses Esc; prints the exit code.
starts_and_esc_ends() {  # UNIX_PATH_OF_EXE
    local log
    wine "$1" >/dev/null 2>&1 &
    log=$(driver wait-window 30000 esc 20000)
    wait $! || true
    echo "$log" | grep -qx 'exit code: 0'
}
wait_until() {  # SECONDS COMMAND...: polls the command every half second
    local tries=$(($1 * 2))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.5
    done
}
# The uninstaller copies itself to the temp folder, starts the copy and ends at once; the
# copy does the work. Done when the entry is gone and no uninstaller runs any more.
run_uninstaller() {  # UNIX_PATH_OF_UNINSTALLER [ARGS]...
    wine "$@" >/dev/null 2>&1 || true
    wait_until 60 uninstall_done
}
uninstaller_runs() { cat /proc/[0-9]*/cmdline 2>/dev/null | tr '\0' '\n' | grep -qE 'Au_\.exe|Un_[A-Z]\.exe'; }
uninstall_done() { [ "$(uninstall_entries)" = 0 ] && ! uninstaller_runs; }
shot() { import -window "$(xdotool getactivewindow)" "$1" && echo "screenshot: ${1#"$root"/}"; }

localappdata=$(unix "$(winenv LOCALAPPDATA)")
appdata=$(unix "$(winenv APPDATA)")
desktop=$(unix "$(winenv USERPROFILE)")/Desktop
inst=$localappdata/Programs/QZLN
menu_link=$appdata/Microsoft/Windows/Start\ Menu/Programs/$product.lnk
desktop_link=$desktop/$product.lnk
echo "installing $setup (version $version) into $inst"

# 1. The installer's pages, clicked through as a user does, each one photographed.
# Wine's own messages go to a log, shown when the installer fails: a run in CI that failed
# here left nothing else to go on.
wine "$setup" >"$out/installer-wine.log" 2>&1 &
setup_pid=$!
page() {  # NAME: wait for the page to settle, photograph it, go on with Enter
    sleep 2
    shot "$out/installer-$1.png"
}
window=0
if wait_until 30 xdotool search --name "$product" >/dev/null; then
    window=1
    page 1-welcome && xdotool key Return
    page 2-folder && xdotool key Return
    # Tick the desktop shortcut, the list's second item (the list has the focus).
    sleep 2
    xdotool key Down space
    page 3-components && xdotool key Return
    sleep 2
    page 4-finished
    # Untick "run the program now" (focused first), then finish.
    xdotool key space Return
fi
wait $setup_pid && rc=0 || rc=$?
check "the installer's window appears within 30 s" [ $window = 1 ]
check "the installer's pages end with exit code 0 (got $rc)" [ $rc = 0 ]
[ $rc = 0 ] || { echo "the installer's last messages:"; tail -20 "$out/installer-wine.log"; }
check "the desktop shortcut chosen on the components page" [ -f "$desktop_link" ]
run_uninstaller "$inst/uninstall.exe" /S
check "the uninstaller removes the desktop shortcut" [ ! -e "$desktop_link" ]

# 2. Silent install.
wine "$setup" /S >/dev/null 2>&1 && rc=0 || rc=$?
check "silent install ends with 0 (got $rc)" [ $rc = 0 ]
# Whatever the zip carries, the installer installs too, and its uninstaller beside it.
shipped=$(LC_ALL=C.UTF-8 unzip -Z1 "$zip" | sed -n "s|^qzln-$version/\(..*\)|\1|p")
check "the zip carries qzln.exe and 使用说明.txt" bash -c 'grep -qx qzln.exe <<<"$1" && grep -qx 使用说明.txt <<<"$1"' _ "$shipped"
for f in $shipped uninstall.exe; do check "installed $f" [ -f "$inst/$f" ]; done
check "the Start-menu shortcut" [ -f "$menu_link" ]
check "no desktop shortcut unless chosen" [ ! -e "$desktop_link" ]
winst=$(winepath -w "$inst" 2>/dev/null)
expect_value() {  # NAME EXPECTED
    local got
    got=$(reg_value "$1")
    check "uninstall entry $1 = $2 (got ${got:-nothing})" [ "$got" = "$2" ]
}
expect_value DisplayName "$product"
expect_value DisplayVersion "$version"
expect_value Publisher 青梧QZLN网
expect_value DisplayIcon "$winst\\qzln.exe,0"
expect_value InstallLocation "$winst"
expect_value UninstallString "\"$winst\\uninstall.exe\""
expect_value QuietUninstallString "\"$winst\\uninstall.exe\" /S"
expect_value NoModify 0x1
expect_value NoRepair 0x1
size=$(reg_value EstimatedSize)
check "uninstall entry EstimatedSize in KiB ($size)" [ $((size)) -gt 100 ]
check "the installed program starts and Esc ends it with 0" starts_and_esc_ends "$inst/qzln.exe"

# 3. Installing again over it, while the program runs: the installer waits until it is closed.
wine "$inst/qzln.exe" >/dev/null 2>&1 &
app_pid=$!
driver wait-window 30000 >/dev/null
wine "$setup" /S >/dev/null 2>&1 &
setup_pid=$!
sleep 4
check "the installer waits while the program runs" kill -0 $setup_pid
driver esc 20000 >/dev/null
wait $app_pid || true
wait $setup_pid && rc=0 || rc=$?
check "then installs once it is closed (exit code $rc)" [ $rc = 0 ]
check "one entry in the list of programs after installing again" [ "$(uninstall_entries)" = 1 ]
check "the program still starts after installing again" starts_and_esc_ends "$inst/qzln.exe"

# 3b. The same with the pages: a box asks to close the program; Retry then goes on.
wine "$inst/qzln.exe" >/dev/null 2>&1 &
app_pid=$!
driver wait-window 30000 >/dev/null
# Wine's own messages go to a log, shown when the installer fails: a run in CI that failed
# here left nothing else to go on.
wine "$setup" >"$out/installer-wine.log" 2>&1 &
setup_pid=$!
if wait_until 30 xdotool search --name "安装\$" >/dev/null; then
    sleep 2
    xdotool key Return && sleep 1 && xdotool key Return && sleep 1 && xdotool key Return
    page 5-program-running
    driver esc 20000 >/dev/null
    wait $app_pid || true
    check "the box waits: the installer still runs" kill -0 $setup_pid
    touch "$out/.before-retry"
    xdotool key Return
    # The finish page comes once the files are in; on a busy machine that takes a while.
    wait_until 60 test "$inst/uninstall.exe" -nt "$out/.before-retry"
    sleep 2
    xdotool key space Return
fi
wait $setup_pid && rc=0 || rc=$?
check "after Retry the installer ends with exit code 0 (got $rc)" [ $rc = 0 ]
check "one entry in the list of programs after installing with the pages" [ "$(uninstall_entries)" = 1 ]

# 4. Silent uninstall: everything the installer made goes, files elsewhere stay.
music=$(unix "$(winenv USERPROFILE)")/Music
mkdir -p "$music"
printf 'a downloaded track' >"$music/348698.mp3"
run_uninstaller "$inst/uninstall.exe" /S
check "uninstall removes the entry" [ "$(uninstall_entries)" = 0 ]
check "uninstall removes the install folder" [ ! -e "$inst" ]
check "uninstall removes the Start-menu shortcut" [ ! -e "$menu_link" ]
check "a file downloaded elsewhere is untouched" [ "$(cat "$music/348698.mp3")" = 'a downloaded track' ]

# 5. /D= chooses the folder; a file the user saved there outlives the uninstall with its folder.
# /D= comes last and unquoted, spaces and all, as typed in cmd; wine would quote an argument.
custom='C:\users\Public\青梧 工具'
ucustom=$(unix "$custom")
cp "$setup" "$(unix 'C:\users\Public')/setup.exe"
wine cmd /c "C:\users\Public\setup.exe /S /D=$custom" >/dev/null 2>&1 && rc=0 || rc=$?
check "silent install with /D= (exit code $rc)" [ $rc = 0 ]
check "/D= chose the folder" [ -f "$ucustom/qzln.exe" ]
printf 'notes' >"$ucustom/my notes.txt"
wine "$ucustom/qzln.exe" >/dev/null 2>&1 &
app_pid=$!
driver wait-window 30000 >/dev/null
# A silent uninstall gives up after a while when the program stays open, and changes nothing.
# (_?= names the install folder and runs the uninstaller without a copy of itself, so its exit
# code is the one seen here; like /D= it comes last and unquoted, hence the copy without spaces.)
cp "$ucustom/uninstall.exe" "$(unix 'C:\users\Public')/uninstall-copy.exe"
started=$(date +%s)
wine cmd /c "C:\users\Public\uninstall-copy.exe /S _?=$custom" >/dev/null 2>&1 && rc=0 || rc=$?
waited=$(($(date +%s) - started))
check "a silent uninstall gives up after a while when the program stays open (exit code $rc after $waited s)" \
    [ $rc = 3 -a $waited -ge 15 ]
untouched() { [ -f "$ucustom/qzln.exe" ] && [ -f "$ucustom/uninstall.exe" ] && [ "$(uninstall_entries)" = 1 ]; }
check "and leaves the program, the uninstaller and the entry" untouched
wine "$ucustom/uninstall.exe" /S >/dev/null 2>&1 || true
sleep 4
check "the uninstaller waits while the program runs" [ -f "$ucustom/qzln.exe" ]
driver esc 20000 >/dev/null
wait $app_pid || true
wait_until 60 uninstall_done || true
check "uninstall then removes the program" [ ! -e "$ucustom/qzln.exe" ]
check "the user's file stays, and its folder" [ "$(ls "$ucustom")" = 'my notes.txt' ]
check "the Start-menu shortcut is gone" [ ! -e "$menu_link" ]

# 6. The zip, unpacked into a path with Chinese characters and spaces.
unpacked=$(unix 'C:\users\Public\下载 的 工具')
rm -rf "$unpacked"
mkdir -p "$unpacked"
LC_ALL=C.UTF-8 unzip -q "$zip" -d "$unpacked"
check "the zip unpacks its one top folder" [ "$(ls "$unpacked")" = "qzln-$version" ]
check "the guide in the zip has a byte-order mark and CRLF line ends" \
    bash -c '[ "$(head -c3 "$1" | od -An -tx1 | tr -d " ")" = efbbbf ] && ! grep -q $'"'"'[^\r]$'"'"' "$1"' _ \
    "$unpacked/qzln-$version/使用说明.txt"
check "the program's version resource names the product and version $version" \
    "$root/tests/packaging/check_version_resource.py" "$unpacked/qzln-$version/qzln.exe" "$version"
check "the program starts from the unpacked zip and Esc ends it with 0" \
    starts_and_esc_ends "$unpacked/qzln-$version/qzln.exe"

# 7. A signed build: it installs, and its three programs carry a signature that verifies.
if [ -n "${QZLN_SIGNED_DIST:-}" ]; then
    signed_setup=$(ls "$QZLN_SIGNED_DIST"/qzln-*-setup.exe)
    signed_dir=$(unix 'C:\users\Public\signed')
    cp "$signed_setup" "$(unix 'C:\users\Public')/signed-setup.exe"
    wine cmd /c 'C:\users\Public\signed-setup.exe /S /D=C:\users\Public\signed' >/dev/null 2>&1 && rc=0 || rc=$?
    check "the signed installer installs (exit code $rc)" [ $rc = 0 ]
    verified() { osslsigncode verify -CAfile "$QZLN_SIGN_CA" -in "$1" 2>&1 | grep -q '^Signature verification: ok'; }
    check "the installer's signature verifies" verified "$signed_setup"
    check "the installed program's signature verifies" verified "$signed_dir/qzln.exe"
    check "the uninstaller's signature verifies" verified "$signed_dir/uninstall.exe"
    check "the unsigned build's installer has no signature" bash -c '! osslsigncode verify -in "$1" >/dev/null 2>&1' _ "$setup"
fi

echo "release test: $failures failed"
# Again at the end, where a log cut short in the middle still shows them.
for f in "${failed[@]}"; do echo "FAIL: $f"; done
[ $failures = 0 ]
