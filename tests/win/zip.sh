#!/usr/bin/env bash
# The portable zip: built by the zip target, it holds one folder of the
# program, the screensaver, README.txt, the licences and the third-party
# notice, with Windows's line ends; the programs are stripped, of the GUI
# subsystem, and import only Windows's own libraries; the README states the
# flash figures of the full effect and of the gentle view; the notice names
# each third-party part and its licence; made again, the zip is the same,
# byte for byte.
#   zip.sh BUILD-DIR VERSION FLASH-FIGURE GENTLE-FLASH-FIGURE
source "$(dirname "$0")/../lib/common.sh"
need unzip x86_64-w64-mingw32-objdump
build=$1
version=$2
figure=$3
gentle=$4
name=morventil-$version-windows-x86_64
cmake --build "$build" --target zip >"$WORK/build.log" 2>&1 || fail "the zip target failed: $(tail -5 "$WORK/build.log")"
zip=$build/$name.zip
[[ -f $zip ]] || fail "no $zip"
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
expected="$name/LICENSE-SDL2.txt $name/LICENSE-winpthreads.txt $name/LICENSE.txt $name/README.txt $name/THIRD-PARTY.txt "
expected+="$name/cores/morventil_libretro.dll $name/info/morventil_libretro.info $name/morventil.exe $name/morventil.scr "
[[ $listed == "$expected" ]] || fail "the zip holds: $listed"
unzip -q "$zip" -d "$WORK"
for text in README.txt LICENSE.txt THIRD-PARTY.txt LICENSE-SDL2.txt LICENSE-winpthreads.txt; do
    grep -q $'[^\r]$' "$WORK/$name/$text" && fail "$text has a line that does not end in CR LF"
done
tr -d '\r' <"$WORK/$name/README.txt" | tr '\n' ' ' | grep -q "the picture flashes $figure" ||
    fail "README.txt does not state the flash figure '$figure'"
tr -d '\r' <"$WORK/$name/README.txt" | tr '\n' ' ' | grep -q "flashes $gentle" ||
    fail "README.txt does not state the gentle view's flash figure '$gentle'"
# The notice, as a user reads it out of the zip: each part with its licence.
notice=$(unzip -p "$zip" "$name/THIRD-PARTY.txt" | tr -d '\r' | tr '\n' ' ' | tr -s ' ')
for part in "SDL .* zlib licence" "winpthreads.* MIT licence" "mingw-w64 run-time.* Zope Public License 2.1" \
    "GCC Runtime Library Exception" "glyph tables.* Public domain: the fonts of the fntcol16 collection, by way of SeaBIOS's vgasrc/vgafonts.c" \
    "libretro API header .* MIT licence"; do
    grep -q -- "$part" <<<"$notice" || fail "THIRD-PARTY.txt does not say '$part'"
done
unzip -p "$zip" "$name/LICENSE.txt" | grep -q "MIT License" || fail "LICENSE.txt is not the MIT licence"
system="ADVAPI32 GDI32 IMM32 KERNEL32 msvcrt ole32 OLEAUT32 SETUPAPI SHELL32 USER32 VERSION WINMM"
for program in morventil.exe morventil.scr cores/morventil_libretro.dll; do
    exe=$WORK/$name/$program
    x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug' && fail "$program is not stripped"
    [[ $program == *.dll ]] ||
        x86_64-w64-mingw32-objdump -p "$exe" | grep -q 'Subsystem.*(Windows GUI)' || fail "$program is not of the GUI subsystem"
    for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: \(.*\)\.dll$/\1/Ip'); do
        [[ " $system " == *" $dll "* ]] || fail "$program imports $dll.dll, which is not Windows's own"
    done
done
# The same sources give the same zip: the programs linked again, in another
# time zone, a second later.
first=$(sha256sum <"$zip")
rm -f "$build/morventil.exe" "$build/morventil.scr"
sleep 1
TZ=Pacific/Kiritimati cmake --build "$build" --target zip >"$WORK/build.log" 2>&1 || fail "the zip target failed again: $(tail -5 "$WORK/build.log")"
[[ $(sha256sum <"$zip") == "$first" ]] || fail "the zip made again differs from the first"
echo "ok: $(stat -c %s "$zip") bytes"
