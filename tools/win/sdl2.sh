#!/usr/bin/env bash
# Builds SDL2 static for Windows (x86_64-w64-mingw32) from Debian trixie's
# libsdl2 source package, once, into a cache folder outside the source tree;
# later runs find it there and do nothing. Prints the prefix.
#   tools/win/sdl2.sh
# The source comes by apt-get through a sources file of its own (deb-src of
# trixie on the machine's own mirror), and its .dsc checksum is checked
# against the one below before anything is built. SDL 2.30 or later is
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
mkdir -p "$work/lists/partial" "$work/sources.d"
# The machine's own Debian mirror, from its sources in either form (a fresh
# debootstrap writes the one-line form); deb.debian.org where none is named.
mirror=$({ sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources
           sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list
         } 2>/dev/null | grep -v -e security -e snapshot | head -1 || true)
cat >"$work/sources.d/trixie-src.sources" <<SOURCES
Types: deb-src
URIs: ${mirror:-http://deb.debian.org/debian}
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources.d"
     -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache")
mkdir -p "$work/cache/archives/partial"
echo "SDL2 for Windows: fetching libsdl2 $version (Debian trixie's source)" >&2
"${apt[@]}" update >&2
(cd "$work" && "${apt[@]}" source --download-only "libsdl2=$version" >&2)
dsc=$work/libsdl2_${version}.dsc
[[ -f $dsc ]] || { echo "sdl2.sh: apt-get gave no $dsc" >&2; exit 1; }
got=$(sha256sum "$dsc" | cut -d' ' -f1)
if [[ $got != "$dsc_sha256" ]]; then
  echo "sdl2.sh: $dsc has checksum $got, expected $dsc_sha256" >&2
  exit 1
fi
# The .dsc, now trusted, names the checksums of the tarballs, which
# dpkg-source checks as it unpacks.
(cd "$work" && dpkg-source -x "$dsc" src >&2)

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
