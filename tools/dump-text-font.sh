#!/usr/bin/env bash
# Dumps the VGA BIOS's 8x16 text-mode glyphs, all 256 codes (4096 bytes), from
# DOSBox (machine=vgaonly) into a file, by default
# platform/emulated/bios-font-8x16.bin, the font the web page draws the text
# screen in. Run once by a developer; the file is kept in the repository.
#
#   tools/dump-text-font.sh [FILE]
#
# Builds the `dos` preset (TEXTFONT.COM) first. Needs dosbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/platform/emulated/bios-font-8x16.bin}
command -v dosbox >/dev/null || { echo "dump-text-font: dosbox is not installed" >&2; exit 1; }
(cd "$root" && cmake --preset dos >/dev/null && cmake --build --preset dos --target dos_textfont >/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/build-dos/tools/dos/TEXTFONT.COM" "$work/"
printf '@ECHO OFF\r\nTEXTFONT FONT.BIN\r\nEXIT\r\n' >"$work/RUN.BAT"
cat >"$work/dosbox.conf" <<CONF
[dosbox]
machine=vgaonly
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$work"
c:
CALL RUN.BAT
exit
CONF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    dosbox -conf "$work/dosbox.conf" -exit >"$work/dosbox.log" 2>&1 || true
# TEXTFONT makes the file only once the BIOS has handed out its 8x16 font.
if [[ ! -f $work/FONT.BIN || $(stat -c %s "$work/FONT.BIN") -ne 4096 ]]; then
    echo "dump-text-font: DOSBox gave no 4096-byte font" >&2
    exit 1
fi
mkdir -p "$(dirname "$out")"
cp "$work/FONT.BIN" "$out"
echo "$out: 256 glyphs of 8x16 from DOSBox's VGA BIOS"
