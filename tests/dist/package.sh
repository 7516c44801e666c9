#!/usr/bin/env bash
# The Debian package as tools/package makes it, in a build folder of its own:
# named for its version, its fields right (section games, dependencies found
# by dpkg-shlibdeps, a description that warns), its files exactly those
# expected under /usr with root as owner, the validators clean on them, and
# the copyright file giving the glyph tables as public domain, and no error
# from lintian (its warnings are printed).
#   package.sh VERSION APPSTREAM_ID SAVER(0|1) FLASH_FIGURE
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/common.sh"
need cmake cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli groff identify
version=$1 id=$2 saver=$3 figure=$4

"$SOURCE_DIR/tools/package" "$WORK/build" >"$WORK/package.log" 2>&1 || fail "tools/package: $(tail -20 "$WORK/package.log")"
deb=$(tail -1 "$WORK/package.log")
[[ $deb == "$WORK/build/morventil_${version}_amd64.deb" && -f $deb ]] || fail "no morventil_${version}_amd64.deb: '$deb'"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == morventil ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == amd64 ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
for library in libc6 libsdl2-2.0-0 libx11-6 libpng16-16; do
    field Depends | grep -q "\b$library\b" || fail "Depends lacks $library: $(field Depends)"
done
field Description | tr -s ' \n' ' ' | grep -qF "WARNING: the picture flashes $figure" ||
    fail "the description lacks the warning: $(field Description)"

# Its files: exactly those expected, each owned by root.
dpkg-deb -c "$deb" >"$WORK/contents"
awk '$1 !~ /^d/ {print $6}' "$WORK/contents" | sed 's|^\./||' | sort >"$WORK/packaged"
expected_files usr games "$id" "$saver" 1 >"$WORK/expected"
diff -u "$WORK/expected" "$WORK/packaged" >"$WORK/diff" || fail "the package's files differ from those expected:
$(cat "$WORK/diff")"
awk '$2 != "root/root"' "$WORK/contents" | grep . && fail "files not owned by root"

dpkg-deb -x "$deb" "$WORK/root"
check_tree "$WORK/root" usr games "$version" "$id" "$saver" "$figure"

# The copyright file: the glyph tables' stanza gives them as public domain,
# under no other licence.
copyright=$WORK/root/usr/share/doc/morventil/copyright
tables=$(awk -v RS= '/^Files: [^\n]*bios-font-8x8\.bin/' "$copyright")
grep -qx 'License: public-domain' <<<"$tables" && ! grep -q GPL <<<"$tables" ||
    fail "the copyright file does not give the glyph tables as public domain: $tables"

# lintian: errors fail, warnings are shown.
lintian --fail-on error "$deb" >"$WORK/lintian" 2>&1 || fail "lintian: $(cat "$WORK/lintian")"
grep -v '^running with root privileges' "$WORK/lintian" || true

# The libretro core's packages: the core and its info file where Debian's
# RetroArch looks, the warning in the description, and lintian clean, not a
# warning (for arm64 too, where the cross compiler is installed).
for core in "$WORK/build/libretro/libretro-morventil_${version}_amd64.deb" \
            "$WORK/build/libretro-arm64/libretro-morventil_${version}_arm64.deb"; do
    [[ -f $core ]] || { [[ $core == *arm64* ]] && ! command -v aarch64-linux-gnu-g++ >/dev/null && continue; }
    [[ -f $core ]] || fail "tools/package made no $core"
    triplet=$([[ $core == *arm64* ]] && echo aarch64-linux-gnu || echo x86_64-linux-gnu)
    dpkg-deb -c "$core" | awk '$1 !~ /^d/ {print $6}' | sort >"$WORK/core-files"
    printf '%s\n' "./usr/lib/$triplet/libretro/morventil_libretro.so" ./usr/share/doc/libretro-morventil/changelog.gz \
        ./usr/share/doc/libretro-morventil/copyright ./usr/share/libretro/info/morventil_libretro.info |
        diff -u - "$WORK/core-files" || fail "$core holds other files than expected"
    dpkg-deb -f "$core" Description | tr -s ' \n' ' ' | grep -qF "WARNING: the full effect flashes $figure" ||
        fail "$core: the description lacks the warning"
    lintian --fail-on error,warning "$core" >"$WORK/lintian" 2>&1 || fail "lintian on $core: $(cat "$WORK/lintian")"
done
echo ok
