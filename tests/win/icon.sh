#!/usr/bin/env bash
# The program's icon:
#   - morventil.exe and morventil.scr each hold one icon group, of 16, 24,
#     32, 48 and 256 px, and at each size the Linux menu has (all but 24)
#     it is the menu's icon, pixel for pixel;
#   - under Wine on an X server of its own, the window shows the group's
#     32 and 16 px pictures (_NET_WM_ICON).
#   icon.sh morventil.exe morventil.scr MENU-ICONS-FOLDER
exe=$1
scr=$2
menu=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../whole/common.sh" "$exe"
need wrestool icotool convert Xvfb xdpyinfo xdotool xprop setsid import
source "$here/common.sh"
trap wine_finish EXIT

# pixels PNG: its pixels as _NET_WM_ICON gives them, opaque ARGB, one a line.
pixels() { convert "$1" -alpha off -depth 8 rgb:- | od -An -v -tu1 -w3 | awk '{ printf "%.0f\n", 4278190080 + $1 * 65536 + $2 * 256 + $3 }'; }

for program in "$exe" "$scr"; do
    name=$(basename "$program")
    groups=$(wrestool -l --type=14 "$program" | wc -l)
    [[ $groups == 1 ]] || fail "$name holds $groups icon groups, expected 1"
    wrestool -x --type=14 "$program" >"$WORK/$name.ico" || fail "$name: its icon group cannot be read"
    sizes=$(icotool -l "$WORK/$name.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | xargs)
    [[ $sizes == "16x16 24x24 32x32 48x48 256x256" ]] || fail "$name: its icon's sizes are '$sizes'"
    mkdir -p "$WORK/$name"
    icotool -x -o "$WORK/$name" "$WORK/$name.ico" || fail "$name: its icon's pictures cannot be read"
    for size in 16 32 48 256; do
        frame=$(ls "$WORK/$name"/*_${size}x${size}x*.png)
        cmp -s <(pixels "$frame") <(pixels "$menu/${size}x${size}/morventil.png") ||
            fail "$name: its ${size} px icon is not the menu's"
    done
done

# The window's icons, as Wine hands them to X: the 32 px picture, then the
# 16 px one.
frames=$WORK/$(basename "$exe")
{
    echo 32 32
    pixels "$frames"/*_32x32x*.png
    echo 16 16
    pixels "$frames"/*_16x16x*.png
} | tr ' ' '\n' >"$WORK/expected"
wine_wrapper "$exe" "$WORK/morventil"
PROGRAM=$WORK/morventil
start_x 800x600x24
start_program --gentle
id=$(xdotool search --onlyvisible --name '^Morventil$' | head -1)
xprop -id "$id" -notype -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON |
    sed 's/^[^=]*= *//' | awk -F', *' '{ for (i = 1; i <= NF; i++) print $i }' >"$WORK/shown"
cmp -s "$WORK/shown" "$WORK/expected" ||
    fail "the window's _NET_WM_ICON is not the program's 32 and 16 px icons: it begins $(head -c 80 "$WORK/shown" | tr '\n' ' ')"
xdotool mousemove 200 200 key a
wait_program
[[ $STATUS == 0 ]] || fail "exit status $STATUS after a key, expected 0"
echo ok
