#!/usr/bin/env bash
# The installer target's installer under Wine, one scenario a run, each in
# a Wine prefix of its own:
#   installer.sh BUILD-DIR VERSION SCENARIO
# machine  per machine (/AllUsers): made again (another time zone, a second
#          later), the installer is the same; /S puts in place the zip's
#          files, the uninstaller, the saver in the Windows folder, where
#          the Screen Saver Settings list it, the Start-menu shortcut to
#          the start screen and the entry in Apps; with the saver running,
#          chosen and its setting written, the uninstaller's /S ends the
#          saver and leaves no file, shortcut, choice or key behind
# user     the same per user (/CurrentUser), the saver beside the program
# both     a per-user install is upgraded in its own mode by /S with no
#          mode given; then one per machine beside it: the per-user
#          uninstaller, run by the administrator with no mode given, ends
#          its own saver and removes its install whole, and nothing of the
#          other's (its files, its entry, its saver running and chosen, the
#          settings it reads), whose uninstaller then removes the rest
build=$1
version=$2
scenario=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../whole/common.sh" "$build"
need Xvfb xdpyinfo xdotool setsid unzip strings makensis
source "$here/common.sh"
export MORVENTIL_WINEPREFIX=$WORK/prefix
SAVER_PID=
finish() {
    [[ -n $SAVER_PID ]] && kill -KILL "$SAVER_PID" 2>/dev/null
    WINEPREFIX=$MORVENTIL_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    cleanup
}
trap finish EXIT

name=morventil-$version-windows-x86_64
setup=$build/$name-setup.exe
cmake --build "$build" --target installer >"$WORK/build.log" 2>&1 ||
    fail "the installer target failed: $(tail -5 "$WORK/build.log")"
[[ -f $setup ]] || fail "no $setup"
if [[ $scenario == machine ]]; then
    first=$(sha256sum <"$setup")
    rm -f "$setup"
    sleep 1
    TZ=Pacific/Kiritimati cmake --build "$build" --target installer >"$WORK/build.log" 2>&1 ||
        fail "the installer target failed again: $(tail -5 "$WORK/build.log")"
    [[ $(sha256sum <"$setup") == "$first" ]] || fail "the installer made again differs from the first"
fi
# What it installs is what the zip holds, but for the libretro core (cores/
# and info/), which is the zip's alone, for RetroArch's folders.
files=$(unzip -Z1 "$build/$name.zip" | grep -v -e '/cores/' -e '/info/' | sed "s|^$name/||" | grep -v '/$')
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
user=$(id -un) # Wine names its user after this one
entry='Software\Microsoft\Windows\CurrentVersion\Uninstall\Morventil'
settings='HKCU\Software\Morventil'
desktop='HKCU\Control Panel\Desktop'

# where MODE: the install's places in that mode, in folder, windows (its
# Windows path), menu, root, saver and saver_windows.
where() {
    case $1 in
    AllUsers)
        folder="$c/Program Files/Morventil" windows='C:\Program Files\Morventil'
        menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Morventil.lnk" root=HKLM
        saver="$c/windows/morventil.scr" saver_windows='C:\windows\morventil.scr'
        ;;
    CurrentUser)
        folder="$c/users/$user/AppData/Local/Programs/Morventil"
        windows="C:\\users\\$user\\AppData\\Local\\Programs\\Morventil"
        menu="$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Morventil.lnk" root=HKCU
        saver="$folder/morventil.scr" saver_windows="$windows\\morventil.scr"
        ;;
    esac
}

# installed MODE: everything of an install in that mode is in place.
installed() {
    local mode=$1 file link uninstall
    where "$mode"
    for file in $files uninstall.exe; do
        [[ -f $folder/$file ]] || fail "$mode: no $file in $folder"
    done
    [[ -f $saver ]] || fail "$mode: no saver at $saver"
    [[ -f $menu ]] || fail "$mode: no Start-menu shortcut $menu"
    link=$(strings -el "$menu" | tr '\n' ' ')
    [[ $link == *"--start-screen"* && $link == *"$windows\\morventil.exe"* ]] ||
        fail "$mode: the shortcut is not the start screen's: $link"
    [[ $(reg_value "$root\\$entry" DisplayVersion) == "$version" ]] || fail "$mode: no DisplayVersion $version in $root\\$entry"
    [[ -n $(reg_value "$root\\$entry" Publisher) ]] || fail "$mode: no Publisher"
    [[ $(reg_value "$root\\$entry" DisplayIcon) == "$windows\\morventil.exe,0" ]] || fail "$mode: no DisplayIcon"
    (($(reg_value "$root\\$entry" EstimatedSize) > 1000)) || fail "$mode: EstimatedSize is not the size in KB"
    uninstall=$(reg_value "$root\\$entry" QuietUninstallString)
    [[ $uninstall == "\"$windows\\uninstall.exe\" /S" ]] || fail "$mode: QuietUninstallString is $uninstall"
}

# gone MODE: nothing of an install in that mode is left.
gone() {
    local mode=$1
    where "$mode"
    wait_gone "$folder" || fail "$mode: $folder is still there after 60 s: $(ls "$folder")"
    [[ -e $saver ]] && fail "$mode: the saver is still at $saver"
    [[ -e $menu ]] && fail "$mode: the shortcut is still there"
    reg_key "$root\\$entry" && fail "$mode: the entry in Apps is still there"
    return 0
}

# saver_runs MODE [WINDOWS]: that install's saver started as Windows starts
# it, chosen in the settings; running once its window shows (at most 30 s),
# the WINDOWS-th of the savers' (1 unless given).
saver_runs() {
    local i
    where "$1"
    wine reg add "$desktop" /v SCRNSAVE.EXE /t REG_SZ /d "$saver_windows" /f || fail "reg add failed"
    setsid "$wine_sh" "$saver_windows" /s </dev/null >/dev/null 2>&1 &
    SAVER_PID=$!
    for ((i = 0; i < 300; i++)); do
        (($(xdotool search --onlyvisible --name Morventil 2>/dev/null | wc -l) >= ${2:-1})) && return 0
        kill -0 "$SAVER_PID" 2>/dev/null || fail "$1: the saver ended before its window showed"
        sleep 0.1
    done
    fail "$1: the saver's window did not show within 30 s"
}

# uninstalled MODE: that install's uninstaller, run with /S and no mode
# (as the administrator Wine's user is), has ended its running saver and
# left nothing of its install.
uninstalled() {
    local i mode=$1
    where "$mode"
    # The uninstaller runs from a copy of itself and returns at once.
    wine "$windows\\uninstall.exe" /S || fail "$mode: the uninstaller's /S failed: $(tail -3 "$WORK/wine.log")"
    gone "$mode"
    if [[ -n $SAVER_PID ]]; then
        for ((i = 0; i < 300; i++)); do kill -0 "$SAVER_PID" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$SAVER_PID" 2>/dev/null && fail "$mode: the saver still runs after the uninstaller"
        SAVER_PID=
    fi
}

case $scenario in
machine | user)
    mode=AllUsers
    [[ $scenario == user ]] && mode=CurrentUser
    wine "$setup" /S /$mode || fail "$mode: the installer's /S failed: $(tail -3 "$WORK/wine.log")"
    installed $mode
    [[ $mode == CurrentUser && -e $c/windows/morventil.scr ]] && fail "$mode: a saver in the Windows folder"
    wine reg add "$settings" /v GentleView /t REG_DWORD /d 1 /f || fail "reg add failed"
    saver_runs $mode
    uninstalled $mode
    [[ -n $(reg_value "$desktop" SCRNSAVE.EXE) ]] && fail "$mode: SCRNSAVE.EXE still names the saver removed"
    reg_key "$settings" && fail "$mode: $settings is still there"
    ;;
both)
    wine "$setup" /S /CurrentUser || fail "the per-user /S failed: $(tail -3 "$WORK/wine.log")"
    # Again with no mode given: the install there is upgraded, not joined
    # by a second one for all users.
    wine "$setup" /S || fail "the upgrade's /S failed: $(tail -3 "$WORK/wine.log")"
    installed CurrentUser
    reg_key "HKLM\\$entry" && fail "/S with a per-user install there made one for all users"
    [[ -e "$c/Program Files/Morventil" ]] && fail "/S with a per-user install there installed into Program Files"
    wine "$setup" /S /AllUsers || fail "the per-machine /S failed: $(tail -3 "$WORK/wine.log")"
    installed AllUsers
    wine reg add "$settings" /v GentleView /t REG_DWORD /d 0 /f || fail "reg add failed"
    # Both savers running, the per-machine one chosen.
    saver_runs CurrentUser
    user_saver=$SAVER_PID
    saver_runs AllUsers 2
    machine_saver=$SAVER_PID
    SAVER_PID=$user_saver
    uninstalled CurrentUser
    SAVER_PID=$machine_saver
    installed AllUsers
    kill -0 "$SAVER_PID" 2>/dev/null || fail "the per-user uninstaller ended the per-machine saver"
    [[ $(reg_value "$desktop" SCRNSAVE.EXE) == 'C:\windows\morventil.scr' ]] ||
        fail "the per-user uninstaller cleared the per-machine saver's choice: '$(reg_value "$desktop" SCRNSAVE.EXE)'"
    [[ $(reg_value "$settings" GentleView) == 0x0 ]] || fail "the per-user uninstaller removed the settings the per-machine saver reads"
    uninstalled AllUsers
    [[ -n $(reg_value "$desktop" SCRNSAVE.EXE) ]] && fail "SCRNSAVE.EXE still names the saver removed"
    reg_key "$settings" && fail "$settings is still there after both uninstalls"
    ;;
*)
    fail "no scenario '$scenario'"
    ;;
esac
echo "ok: $scenario"
