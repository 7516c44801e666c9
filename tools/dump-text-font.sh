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
source "$root/tools/dos/dosbox.sh"
command -v dosbox >/dev/null || { echo "dump-text-font: dosbox is not installed" >&2; exit 1; }
(cd "$root" && cmake --preset dos >/dev/null && cmake --build --preset dos --target dos_textfont >/dev/null)
# TEXTFONT makes the file only once the BIOS has handed out its 8x16 font.
dosbox_com -s 4096 "$root/build-dos/tools/dos/TEXTFONT.COM" "$out" ||
    { echo "dump-text-font: DOSBox gave no 4096-byte font" >&2; exit 1; }
echo "$out: 256 glyphs of 8x16 from DOSBox's VGA BIOS"
