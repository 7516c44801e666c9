#!/usr/bin/env bash
# A second after start the window shows the 21 nested frames and the three
# title lines, scaled 4:3 into the full-screen window. The colours move, so
# the checks compare structure: where one frame's colour gives way to the
# next, within one row of the screen at a time.
source "$(dirname "$0")/common.sh"
need Xvfb xdotool setsid import convert od xdpyinfo
start_x "${SCREEN:-1280x1024x24}"
start_program
sleep 1

read -r width height < <(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
[[ -n $width ]] || fail "no screen size"
# Bits a colour component has on this screen: 5 at 15 and 16 bits.
depth=$(xdpyinfo | sed -n 's/.*depth of root window: *\([0-9]*\) planes.*/\1/p')
bits=$((depth <= 16 ? 5 : 8))

# Reads the screenshot back as the 320x200 screen, one sample at the centre
# of each emulated pixel, and checks it.
check_shot() {
    import -window root "$WORK/shot.png" || return 2
    convert "$WORK/shot.png" -depth 8 "rgb:$WORK/shot.rgb" || return 2
    od -An -v -tu1 -w3 "$WORK/shot.rgb" | awk -v W="$width" -v H="$height" -v BITS="$bits" -f "$(dirname "$0")/picture.awk" >"$WORK/check.txt"
}

check_shot || { cp "$WORK/shot.png" "${TMPDIR:-/tmp}/morventil-picture-failed.png"; cat "$WORK/check.txt" >&2; fail "the screenshot does not show the scene (kept as ${TMPDIR:-/tmp}/morventil-picture-failed.png)"; }
still_running || fail "the program ended"
echo ok
