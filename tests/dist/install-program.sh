#!/usr/bin/env bash
# What `cmake --install build` installs after tools/run: the `program`
# preset, configured and built in a folder of its own, installs the program,
# the screensaver, their man pages, the menu entry and the icons it names,
# and no capture tool; checked as dist.install checks a default build.
#   install-program.sh VERSION APPSTREAM_ID FLASH_FIGURE
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/common.sh"
need cmake
version=$1 id=$2 figure=$3

cd "$SOURCE_DIR"
cmake --preset program -B "$WORK/build" >"$WORK/build.log" 2>&1 || fail "configuring the program preset: $(tail -5 "$WORK/build.log")"
cmake --build "$WORK/build" -j "$(nproc)" >"$WORK/build.log" 2>&1 || fail "building the program preset: $(tail -5 "$WORK/build.log")"
[[ -e $WORK/build/morventil-capture ]] && fail "the program preset built the capture tool"
"$(dirname "$0")/install.sh" "$WORK/build" "$version" "$id" 1 "$figure" 0
