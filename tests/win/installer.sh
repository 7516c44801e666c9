#!/usr/bin/env bash
# The installer target's installer under Wine, in a Wine prefix of its own,
# per machine (/AllUsers) and per user (/CurrentUser):
#   - made again (another time zone, a second later), it is the same;
#   - /S puts in place the zip's files, the uninstaller, the saver where the
#     Screen Saver Settings list it (per machine, the Windows folder), the
#     Start-menu shortcut to the start screen and the entry in Apps;
#   - with the saver running and its setting written, the uninstaller's /S
#     ends the saver and leaves no file, shortcut or key behind.
#   installer.sh BUILD-DIR VERSION
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../whole/common.sh" "$build"
need Xvfb xdpyinfo xdotool setsid unzip strings makensis
source "$here/common.sh"
export MORVENTIL_WINEPREFIX=$WORK/prefix
finish() {
    [[ -n ${SAVER_PID:-} ]] && kill -KILL "$SAVER_PID" 2>/dev/null
    WINEPREFIX=$MORVENTIL_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    cleanup
}
trap finish EXIT

name=morventil-$version-windows-x86_64
setup=$build/$name-setup.exe
cmake --build "$build" --target installer >"$WORK/build.log" 2>&1 ||
    fail "the installer target failed: $(tail -5 "$WORK/build.log")"
[[ -f $setup ]] || fail "no $setup"
first=$(sha256sum <"$setup")
rm -f "$setup"
sleep 1
TZ=Pacific/Kiritimati cmake --build "$build" --target installer >"$WORK/build.log" 2>&1 ||
    fail "the installer target failed again: $(tail -5 "$WORK/build.log")"
[[ $(sha256sum <"$setup") == "$first" ]] || fail "the installer made again differs from the first"
# What it installs is what the zip holds, but for the libretro core (cores/
# and info/), which is the zip's alone, for RetroArch's folders.
files=$(unzip -Z1 "$build/$name.zip" | grep -v -e '/cores/' -e '/info/' | sed 's|.*/||')
[[ -n $files ]] || fail "the zip lists no files"

start_x 1024x768x24
wine() { timeout 60 "$wine_sh" "$@" </dev/null >>"$WORK/wine.log" 2>&1; }
reg_value() { timeout 30 "$wine_sh" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
reg_key() { timeout 30 "$wine_sh" reg query "$1" >/dev/null 2>&1; }
# Waits (at most 60 s) until the path is gone.
wait_gone() {
    local i
    for ((i = 0; i < 600; i++)); do
        [[ -e $1 ]] || return 0
        sleep 0.1
    done
    return 1
}
wine cmd /c exit 0 || fail "no Wine prefix: $(tail -3 "$WORK/wine.log")"
c=$MORVENTIL_WINEPREFIX/drive_c
user=$(id -un)  # Wine names its user after this one
entry='Software\Microsoft\Windows\CurrentVersion\Uninstall\Morventil'

for mode in AllUsers CurrentUser; do
    case $mode in
    AllUsers)
        folder="$c/Program Files/Morventil" windows='C:\Program Files\Morventil'
        menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Morventil.lnk" root=HKLM
        saver="$c/windows/morventil.scr" saver_windows='C:\windows\morventil.scr'
        ;;
    CurrentUser)
        folder="$c/users/$user/AppData/Local/Programs/Morventil" windows="C:\\users\\$user\\AppData\\Local\\Programs\\Morventil"
        menu="$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Morventil.lnk" root=HKCU
        saver="$folder/morventil.scr" saver_windows="$windows\\morventil.scr"
        ;;
    esac
    wine "$setup" /S /$mode || fail "$mode: the installer's /S failed: $(tail -3 "$WORK/wine.log")"
    for file in $files uninstall.exe; do
        [[ -f $folder/$file ]] || fail "$mode: no $file in $folder"
    done
    [[ -f $saver ]] || fail "$mode: no saver at $saver"
    [[ $mode == CurrentUser && -e $c/windows/morventil.scr ]] && fail "$mode: a saver in the Windows folder"
    [[ -f $menu ]] || fail "$mode: no Start-menu shortcut $menu"
    link=$(strings -el "$menu" | tr '\n' ' ')
    [[ $link == *"--start-screen"* && $link == *"$windows\\morventil.exe"* ]] ||
        fail "$mode: the shortcut is not the start screen's: $link"
    [[ $(reg_value "$root\\$entry" DisplayVersion) == "$version" ]] || fail "$mode: no DisplayVersion $version in $root\\$entry"
    [[ -n $(reg_value "$root\\$entry" Publisher) ]] || fail "$mode: no Publisher"
    [[ $(reg_value "$root\\$entry" DisplayIcon) == "$windows\\morventil.exe,0" ]] || fail "$mode: no DisplayIcon"
    (($(reg_value "$root\\$entry" EstimatedSize) > 1000)) || fail "$mode: EstimatedSize is not the size in KB"
    uninstall=$(reg_value "$root\\$entry" QuietUninstallString)
    [[ $uninstall == "\"$windows\\uninstall.exe\" /$mode /S" ]] || fail "$mode: QuietUninstallString is $uninstall"

    # The saver running, as Windows runs it, and its setting written.
    wine reg add 'HKCU\Software\Morventil' /v GentleView /t REG_DWORD /d 1 /f || fail "reg add failed"
    setsid "$wine_sh" "$saver_windows" /s </dev/null >/dev/null 2>&1 &
    SAVER_PID=$!
    # Running once its window shows (at most 30 s).
    for ((i = 0; i < 300; i++)); do
        xdotool search --onlyvisible --name Morventil >/dev/null 2>&1 && break
        kill -0 "$SAVER_PID" 2>/dev/null || fail "$mode: the saver ended before its window showed"
        sleep 0.1
    done
    ((i < 300)) || fail "$mode: the saver's window did not show within 30 s"
    # The uninstaller runs from a copy of itself and returns at once.
    wine "$windows\\uninstall.exe" /$mode /S || fail "$mode: the uninstaller's /S failed: $(tail -3 "$WORK/wine.log")"
    wait_gone "$folder" || fail "$mode: $folder is still there after 60 s: $(ls "$folder")"
    for ((i = 0; i < 300; i++)); do kill -0 "$SAVER_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$SAVER_PID" 2>/dev/null && fail "$mode: the saver still runs after the uninstaller"
    SAVER_PID=
    [[ -e $saver ]] && fail "$mode: the saver is still at $saver"
    [[ -e $menu ]] && fail "$mode: the shortcut is still there"
    reg_key "$root\\$entry" && fail "$mode: the entry in Apps is still there"
    reg_key 'HKCU\Software\Morventil' && fail "$mode: HKCU\\Software\\Morventil is still there"
    echo "ok: $mode"
done
