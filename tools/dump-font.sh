#!/usr/bin/env bash
# Dumps one of the VGA BIOS's fonts, all 256 codes, top row first, bit 7 the
# leftmost pixel, from DOSBox (machine=vgaonly) into a file. Run once by a
# developer; the files are kept in the repository.
#
#   tools/dump-font.sh 8x8 [FILE]    the glyphs the graphics interface draws
#                                    (2048 bytes), by default
#                                    platform/emulated/bios-font-8x8.bin, which
#                                    the desktop build compiles in; the DOS
#                                    tests check it against the BIOS each run
#   tools/dump-font.sh 8x16 [FILE]   the text mode's glyphs (4096 bytes), by
#                                    default platform/emulated/bios-font-8x16.bin,
#                                    the font the web page draws its text
#                                    screen in
#
# Builds the `dos` preset's dumping program (BIOSFONT.COM or TEXTFONT.COM)
# first. Needs dosbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
    8x8) program=BIOSFONT target=dos_biosfont bytes=2048 ;;
    8x16) program=TEXTFONT target=dos_textfont bytes=4096 ;;
    *) echo "usage: tools/dump-font.sh 8x8|8x16 [FILE]" >&2; exit 2 ;;
esac
out=${2:-$root/platform/emulated/bios-font-$1.bin}
source "$root/tools/dos/dosbox.sh"
command -v dosbox >/dev/null || { echo "dump-font: dosbox is not installed" >&2; exit 1; }
(cd "$root" && cmake --preset dos >/dev/null && cmake --build --preset dos --target $target >/dev/null)
# The program makes the file only once the BIOS has handed out the font.
dosbox_com -s $bytes "$root/build-dos/tools/dos/$program.COM" "$out" ||
    { echo "dump-font: DOSBox gave no $bytes-byte $1 font" >&2; exit 1; }
echo "$out: 256 glyphs of $1 from DOSBox's VGA BIOS"
