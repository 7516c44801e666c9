#!/usr/bin/env bash
# `cmake --install` into a DESTDIR, with the build's own prefix: exactly the
# files expected, nothing outside DESTDIR, the menu entry, the AppStream data
# and the man pages clean under their validators, and every place that warns
# of the flashing (these, --help, the README, the screensaver's settings)
# giving the same figure.
#   install.sh BUILD_DIR VERSION APPSTREAM_ID SAVER(0|1) FLASH_FIGURE [TOOLS(0|1)]
# TOOLS 0: a build without the capture tool (the `program` preset).
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/common.sh"
need cmake desktop-file-validate appstreamcli groff identify
build=$1 version=$2 id=$3 saver=$4 figure=$5 tools=${6:-1}

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
prefix=${prefix#/}
root=$WORK/root
DESTDIR=$root cmake --install "$build" >"$WORK/install.log" 2>&1 || fail "cmake --install: $(cat "$WORK/install.log")"

(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$WORK/installed"
expected_files "$prefix" bin "$id" "$saver" 0 "$tools" >"$WORK/expected"
diff -u "$WORK/expected" "$WORK/installed" >"$WORK/diff" || fail "the installed files differ from those expected:
$(cat "$WORK/diff")"
# What cmake says it installed is what is under DESTDIR: nothing went
# elsewhere.
sed 's|^/||' "$build/install_manifest.txt" | sort | diff -u - "$WORK/installed" >"$WORK/diff" ||
    fail "cmake installed elsewhere than DESTDIR:
$(cat "$WORK/diff")"

check_tree "$root" "$prefix" bin "$version" "$id" "$saver" "$figure"

# The place outside the install that states the figure (the README's
# quoting and emphasis aside).
for f in README.md; do
    sed 's/^> //' "$SOURCE_DIR/$f" | tr -d '*' | tr -s ' \n' ' ' | grep -qiF "the picture flashes $figure" ||
        fail "$f lacks the warning with the figure"
done
echo ok
