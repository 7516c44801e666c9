#!/usr/bin/env bash
# Builds a libretro preset (libretro or libretro-arm64) for the tests beside
# this script: the core, its info file and the test frontend. Skips (77) the
# aarch64 one where Debian's cross compiler is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
preset=$1
cd "$root"
if [[ $preset == libretro-arm64 ]] && ! command -v aarch64-linux-gnu-g++ >/dev/null; then
    echo "skipped: g++-aarch64-linux-gnu not installed"
    exit 77
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 4 >/dev/null
ls -l "build-$preset/morventil_libretro.so" "build-$preset/morventil-retro-frontend"
