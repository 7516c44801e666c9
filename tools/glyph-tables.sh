#!/usr/bin/env bash
# Makes the VGA's glyph tables, all 256 codes, top row first, bit 7 the
# leftmost pixel, from vgasrc/vgafonts.c of Debian's seabios source package
# (bookworm), whose fonts are public domain:
#   platform/emulated/bios-font-8x8.bin   vgafont8 (2048 bytes): the glyphs the
#                                         graphics interface draws, compiled
#                                         into the desktop build
#   platform/emulated/bios-font-8x16.bin  vgafont16 (4096 bytes): the text
#                                         mode's, the font the web page and the
#                                         start screen draw text in
# The files are kept in the repository; run this once to make them again.
#
#   tools/glyph-tables.sh           writes both files
#   tools/glyph-tables.sh --check   compares both files with the source's
#                                   tables: 0 when equal, 1 when not, 77 when
#                                   the source package cannot be fetched here
#                                   (within two minutes)
#
# The source comes by apt-get through a sources file of its own, on the
# machine's own Debian mirror (tools/lib/debian-source.sh); its .dsc must
# have the checksum below, and dpkg-source checks the rest as it unpacks.
# Both runs also make sure the fonts are still public domain by the source's
# own words: vgafonts.c says so, and the package's debian/copyright lists it
# among the files placed under Public Domain. Those two files are kept in a
# cache folder outside the tree, so later runs need no network. Needs apt-get
# and dpkg-source (dpkg-dev); no emulator.
set -euo pipefail

package=seabios
version=1.16.2-1
suite=bookworm
dsc_sha256=32bcfddb7c78fab3d983ab3c557398a4013a11e55dcd8a9c3de273e74a56b9c3
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/morventil
kept=$cache/$package-$version
source_file=$kept/vgafonts.c
copyright_file=$kept/copyright
source "$root/tools/lib/debian-source.sh"

check=false
case ${1:-} in
    "") ;;
    --check) check=true; export DEBIAN_SOURCE_LIMIT=${DEBIAN_SOURCE_LIMIT:-60} ;;
    *) echo "usage: tools/glyph-tables.sh [--check]" >&2; exit 2 ;;
esac
# unreachable MESSAGE: one line on standard error; the check skips where the
# package cannot be had, the writing run fails.
unreachable() {
    if $check; then
        echo "skipped: $1" >&2
        exit 77
    fi
    echo "glyph-tables.sh: $1" >&2
    exit 1
}

if [[ ! -f $source_file || ! -f $copyright_file ]]; then
    mkdir -p "$cache"
    work=$(mktemp -d "$cache/$package-fetch.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    echo "glyph-tables.sh: fetching $package $version (Debian $suite's source)" >&2
    status=0
    debian_source_fetch "$package" "$version" "$suite" "$dsc_sha256" "$work" || status=$?
    ((status == 2)) && unreachable "cannot fetch Debian's $package $version source package"
    ((status == 0)) || exit 1
    mkdir -p "$kept"
    cp "$work/src/vgasrc/vgafonts.c" "$work/vgafonts.c"
    cp "$work/src/debian/copyright" "$work/copyright"
    mv "$work/copyright" "$copyright_file"  # each whole, or not at all
    mv "$work/vgafonts.c" "$source_file"
fi

# The fonts' licence, as the source states it.
grep -q 'The individual fonts are public domain' "$source_file" || {
    echo "glyph-tables.sh: $source_file no longer says the fonts are public domain" >&2
    exit 1
}
awk '/placed under Public Domain/ { pd = 1; next } /^--/ { pd = 0 } pd && $1 == "vgasrc/vgafonts.c" { found = 1 }
     END { exit !found }' "$copyright_file" || {
    echo "glyph-tables.sh: Debian's copyright file for $package does not list vgasrc/vgafonts.c as public domain" >&2
    exit 1
}

# table NAME BYTES: the C array NAME of vgafonts.c as bytes, or a line on
# standard error and status 1 when it is not BYTES long.
table() {
    local bytes
    bytes=$(perl -ne 'BEGIN { $name = shift } print pack("C*", map { hex } /0x([0-9a-fA-F]{2})/g)
                      if /^u8 \Q$name\E\[/ .. /^\};/' "$1" "$source_file" | tee "$work_table" | wc -c)
    [[ $bytes == "$2" ]] || { echo "glyph-tables.sh: $1 in $source_file has $bytes bytes, expected $2" >&2; return 1; }
}

status=0
for entry in 8x8:vgafont8:2048 8x16:vgafont16:4096; do
    IFS=: read -r size name bytes <<<"$entry"
    file=$root/platform/emulated/bios-font-$size.bin
    work_table=$(mktemp)
    table "$name" "$bytes" || { rm -f "$work_table"; exit 1; }
    if $check; then
        if cmp -s "$work_table" "$file"; then
            echo "ok: ${file#"$root"/} is $name of $package $version"
        else
            echo "FAIL: ${file#"$root"/} differs from $name of $package $version" >&2
            status=1
        fi
        rm -f "$work_table"
    else
        mv "$work_table" "$file"
        chmod 644 "$file"
        echo "${file#"$root"/}: $name of $package $version"
    fi
done
exit $status
