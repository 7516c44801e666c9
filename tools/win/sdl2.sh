#!/usr/bin/env bash
# Builds SDL2 static for Windows (x86_64-w64-mingw32) from Debian trixie's
# libsdl2 source package, once, into a cache folder outside the source tree;
# later runs find it there and do nothing. Prints the prefix.
#   tools/win/sdl2.sh
# The source comes by apt-get through a sources file of its own (deb-src of
# trixie on the Debian mirror the machine's apt sources name;
# tools/lib/debian-source.sh), and its .dsc checksum is checked against the
# one below before anything is built. SDL 2.30 or later is
# needed: earlier ones report Ctrl+Break on Windows as another key.
set -euo pipefail
trap 'echo "sdl2.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

version=2.32.4+dfsg-1
dsc_sha256=b2259e51d2953963d4f81e4b9028d85ffa646d2ac2a657ae19cefc3589d961e7
cache=${XDG_CACHE_HOME:-$HOME/.cache}/morventil
prefix=${MORVENTIL_SDL2_PREFIX:-$cache/sdl2-win64}
here=$(cd "$(dirname "$0")" && pwd)

if [[ -f $prefix/lib/libSDL2.a && -f $prefix/.built-from && $(cat "$prefix/.built-from") == "$version" ]]; then
  echo "$prefix"
  exit 0
fi

work=$cache/sdl2-src
rm -rf "$work"
echo "SDL2 for Windows: fetching libsdl2 $version (Debian trixie's source)" >&2
source "$here/../lib/debian-source.sh"
debian_source_fetch libsdl2 "$version" trixie "$dsc_sha256" "$work" || exit 1

echo "SDL2 for Windows: building static into $prefix (about a minute)" >&2
cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/win-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF >&2
cmake --build "$work/build" -j "$(nproc)" >&2
rm -rf "$prefix"
cmake --install "$work/build" >&2
install -m 644 "$work/src/LICENSE.txt" "$prefix/LICENSE-SDL2.txt"
echo "$version" >"$prefix/.built-from"
rm -rf "$work"
echo "$prefix"
