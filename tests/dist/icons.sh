#!/usr/bin/env bash
# The icons kept in dist/icons/, which every build installs, are the ones the
# build makes from the program's own screen, size for size.
#   icons.sh KEPT_DIR MADE_DIR
source "$(dirname "$0")/../lib/common.sh"
kept=$1 made=$2
sizes() { (cd "$1" && find . -name morventil.png | sort); }
[[ $(sizes "$kept") == "$(sizes "$made")" ]] || fail "the icons' sizes differ: kept $(sizes "$kept" | tr '\n' ' '), made $(sizes "$made" | tr '\n' ' ')"
while read -r icon; do
    cmp -s "$kept/$icon" "$made/$icon" ||
        fail "dist/icons/${icon#./} is not the icon the build makes ($made/${icon#./}); copy the made ones over when the picture is meant to change"
done < <(sizes "$kept")
echo "the kept icons are the ones the build makes"
