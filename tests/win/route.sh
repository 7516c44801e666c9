#!/usr/bin/env bash
# The way of presenting on Wine's display, whose Direct3D draws on this
# processor: the window surface, chosen without a renderer made first (a
# window that once had one costs X three times as much afterwards).
#   route.sh morventil-route.exe
route=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../whole/common.sh" "$route"
need Xvfb xdpyinfo
source "$here/common.sh"
trap wine_finish EXIT
start_x 1280x960x24
got=$(timeout 60 "$wine_sh" "$route" | tr -d '\r') || fail "morventil-route.exe failed: $got"
[[ $got == "surface untouched" ]] || fail "under Wine: '$got', expected 'surface untouched'"
echo "ok: $got"
