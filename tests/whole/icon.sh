#!/usr/bin/env bash
# The window shows the program's own icon: its _NET_WM_ICON is the 64x64
# picture compiled in, and that picture is the one the menu's 64x64 icon is
# cut from the captured screen.
#   icon.sh PROGRAM ICON.rgb MENU-ICON.png
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool xprop setsid convert od
rgb=$2 menu_icon=$3

[[ -f $menu_icon ]] || fail "no menu icon $menu_icon: build the icons first"
cmp -s <(convert "$menu_icon" -depth 8 rgb:-) "$rgb" ||
    fail "$rgb is not the menu's 64x64 icon ($menu_icon); make it again with: convert $menu_icon -depth 8 rgb:$rgb"

start_x
start_program
id=$(xdotool search --onlyvisible --name Morventil | head -1)
# "_NET_WM_ICON(CARDINAL) = 64, 64, ARGB, ARGB, ...": the numbers one a line.
xprop -id "$id" -notype -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON |
    sed 's/^[^=]*= *//' | awk -F', *' '{ for (i = 1; i <= NF; i++) print $i }' >"$WORK/shown"
{
    echo 64
    echo 64
    od -An -v -tu1 -w3 "$rgb" | awk '{ printf "%.0f\n", 4278190080 + $1 * 65536 + $2 * 256 + $3 }'
} >"$WORK/expected"
cmp -s "$WORK/shown" "$WORK/expected" ||
    fail "the window's _NET_WM_ICON is not the program's icon: it begins $(head -c 80 "$WORK/shown" | tr '\n' ' ')"
echo ok
