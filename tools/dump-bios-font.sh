#!/usr/bin/env bash
# Dumps the VGA BIOS's 8x8 glyphs, all 256 codes (2048 bytes), from DOSBox
# (machine=vgaonly) into a file, by default platform/emulated/bios-font-8x8.bin,
# the font the desktop build compiles in. Run once by a developer; the DOS
# tests check the compiled table against the BIOS on every run.
#
#   tools/dump-bios-font.sh [FILE]
#
# Builds the `dos` preset (BIOSFONT.COM) first. Needs dosbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/platform/emulated/bios-font-8x8.bin}
command -v dosbox >/dev/null || { echo "dump-bios-font: dosbox is not installed" >&2; exit 1; }
(cd "$root" && cmake --preset dos >/dev/null && cmake --build --preset dos --target dos_biosfont >/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/build-dos/tools/dos/BIOSFONT.COM" "$work/"
printf '@ECHO OFF\r\nBIOSFONT FONT.BIN\r\nEXIT\r\n' >"$work/RUN.BAT"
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
# BIOSFONT makes the file only once the BIOS has shown its font service.
if [[ ! -f $work/FONT.BIN || $(stat -c %s "$work/FONT.BIN") -ne 2048 ]]; then
    echo "dump-bios-font: DOSBox gave no 2048-byte font" >&2
    exit 1
fi
mkdir -p "$(dirname "$out")"
cp "$work/FONT.BIN" "$out"
echo "$out: 256 glyphs from DOSBox's VGA BIOS"
