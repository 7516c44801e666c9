#!/usr/bin/env bash
# The package the same from every clone: tools/package run in two fresh
# clones of the commit checked out here (in folders of different names and
# lengths, with no build folder of the DOS program before) makes the same
# .deb, byte for byte, and that package holds the DOS program its
# description, its Suggests: dosbox and its man page speak of.
#   reproducible.sh VERSION
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/common.sh"
need git cmake cpack dpkg-deb cmp
version=$1
git -C "$SOURCE_DIR" rev-parse --verify -q HEAD >/dev/null || { echo "skipped: not a git checkout"; exit 77; }
[[ -z $(git -C "$SOURCE_DIR" status --porcelain --untracked-files=no) ]] ||
    echo "note: the working tree has changes that are not committed; the clones package the commit $(git -C "$SOURCE_DIR" rev-parse --short HEAD)"

debs=()
for clone in one "second-clone-of-the-tree"; do
    git clone -q --no-hardlinks "$SOURCE_DIR" "$WORK/$clone" || fail "git clone into $clone"
    (cd "$WORK/$clone" && env -u SOURCE_DATE_EPOCH tools/package) >"$WORK/$clone.log" 2>&1 ||
        fail "tools/package in $clone: $(tail -20 "$WORK/$clone.log")"
    deb=$(tail -1 "$WORK/$clone.log")
    [[ $deb == "$WORK/$clone/build-package/morventil_${version}_amd64.deb" && -f $deb ]] || fail "$clone made no package: '$deb'"
    debs+=("$deb")
done
cmp "${debs[0]}" "${debs[1]}" || fail "the two clones' packages differ"

deb=${debs[0]}
dpkg-deb -c "$deb" | grep -q ' \./usr/share/morventil/MORVENTL\.COM$' || fail "the package lacks MORVENTL.COM"
[[ $(dpkg-deb -f "$deb" Suggests) == dosbox ]] || fail "Suggests: $(dpkg-deb -f "$deb" Suggests)"
# Every file's time is the commit's.
commit_time=$(git -C "$SOURCE_DIR" log -1 --format=%ct)
export TZ=UTC
dpkg-deb --fsys-tarfile "$deb" | tar -t -v --full-time -f - >"$WORK/listing"
while read -r _ _ _ day time _; do
    [[ $(date -u -d "$day $time" +%s) == "$commit_time" ]] || fail "a file of the package is dated $day $time, not the commit's time"
done <"$WORK/listing"
echo ok
