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
source "$root/tools/dos/dosbox.sh"
command -v dosbox >/dev/null || { echo "dump-bios-font: dosbox is not installed" >&2; exit 1; }
(cd "$root" && cmake --preset dos >/dev/null && cmake --build --preset dos --target dos_biosfont >/dev/null)
# BIOSFONT makes the file only once the BIOS has shown its font service.
dosbox_com -s 2048 "$root/build-dos/tools/dos/BIOSFONT.COM" "$out" ||
    { echo "dump-bios-font: DOSBox gave no 2048-byte font" >&2; exit 1; }
echo "$out: 256 glyphs from DOSBox's VGA BIOS"
