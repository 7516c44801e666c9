#!/usr/bin/env bash
# The gentle view's flash figure where the build cannot write it (the README,
# the docs, the capture tool's man page): each states the figure the build
# has, word for word, and no text of the tree states another.
#   figures.sh GENTLE_FLASH_FIGURE
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/../lib/common.sh"
figure=$1
[[ -n $figure ]] || fail "no figure given"

# A text as it reads: quoting, emphasis and roff's escapes aside, one line.
reads() { sed 's/^> //; s/\\-/-/g; s/\\ / /g' "$1" | tr -d '*`' | tr -s ' \n' ' '; }

pattern="flash(es)? $(sed 's/[][\\.*^$()+?{}|]/\\&/g' <<<"$figure")"
for f in README.md docs/photosensitivity.md dist/man/morventil-capture.1; do
    reads "$SOURCE_DIR/$f" | grep -qE "$pattern" || fail "$f does not say it flashes $figure"
done

# Any other figure for it ("at most 3 flashes a second", "at most 1 time in
# any second"), in the texts the build or a person reads.
cd "$SOURCE_DIR" || fail "no source folder"
stray=$(for f in README.md docs/*.md dist/man/* dist/xscreensaver/* platform/*/README*.in platform/web/index.html; do
    [[ -f $f ]] || continue
    reads "$f" | grep -oiE "at most [0-9]+ (flash(es)? a second|times? in any second)([^.;)]|\.[0-9])*" |
        grep -vF "$figure" | sed "s|^|$f: |"
done)
[[ -z $stray ]] || fail "another figure for the gentle view:
$stray"
echo ok
