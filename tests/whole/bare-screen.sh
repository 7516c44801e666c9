#!/usr/bin/env bash
# With no window manager the run's full screen is a borderless window of the
# screen's size, whatever the size, the smallest VGA-sized one too: the
# window's least size (320 x 240) is for the decorated window alone. F11
# there and back gives the screen again. The window F11 gives is inside the
# screen, with its frame where a window manager (openbox) gives it one, and
# shows the picture scaled to it: on a screen too small for 320 x 240, the
# largest 4:3 size that fits. The start screen's window, too, is inside the
# screen.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid xwininfo xprop import openbox

# Waits (at most 5 s) for the window's geometry to be the one given.
await() {
    local i now
    for ((i = 0; i < 50; i++)); do
        now=$(geometry "$1")
        [[ $now == "$2" ]] && return 0
        still_running || fail "$3: the run ended"
        sleep 0.1
    done
    fail "$3: the window is $now, expected $2"
}

# Whether the window, with its frame (the window manager's
# _NET_FRAME_EXTENTS: left, right, top, bottom), is inside the screen, and
# 4:3 to the pixel at least one way.
inside() {
    local width height x y left=0 right=0 top=0 bottom=0 extents
    IFS='x+' read -r width height x y <<<"$(geometry "$1")"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null)
    [[ $extents =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]] &&
        left=${BASH_REMATCH[1]} right=${BASH_REMATCH[2]} top=${BASH_REMATCH[3]} bottom=${BASH_REMATCH[4]}
    [[ -n $height ]] && ((x - left >= 0 && y - top >= 0 && x + width + right <= $2 && y + height + bottom <= $3)) &&
        ((width * 3 / 4 == height || height * 4 / 3 == width))
}

# screen | window manager
cases=(
    "320x200|"
    "640x480|"
    "1280x1024|"
    "320x200|openbox"
    "320x240|openbox"
)
for row in "${cases[@]}"; do
    IFS='|' read -r screen wm <<<"$row"
    what="$screen${wm:+ under $wm}"
    start_x "${screen}x24"
    [[ -n $wm ]] && start_wm
    start_program
    id=$(xdotool search --onlyvisible --name Morventil | head -1)
    await "$id" "$screen+0+0" "$what at start"
    xdotool key F11
    # Inside the screen once the window manager has framed it.
    for ((i = 0; i < 50; i++)); do
        [[ $(geometry "$id") != "$screen+0+0" ]] && inside "$id" "${screen%x*}" "${screen#*x}" && break
        sleep 0.1
    done
    inside "$id" "${screen%x*}" "${screen#*x}" ||
        fail "$what after F11: the window is $(geometry "$id") ($(xprop -id "$id" _NET_FRAME_EXTENTS)), not a 4:3 window inside the screen"
    # The picture in it: the outermost bar at its left edge half way down.
    IFS='x+' read -r width height x y <<<"$(geometry "$id")"
    for ((i = 0; i < 50; i++)); do
        colour=$(root_pixel "$((x + 1))" "$((y + height / 2))")
        [[ -n $colour && $colour != 0,0,0 ]] && break
        sleep 0.1
    done
    [[ $colour != 0,0,0 ]] || fail "$what after F11: the window shows no picture"
    xdotool key F11
    await "$id" "$screen+0+0" "$what after F11 twice"
    kill -KILL "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
    # The start screen's window, inside the screen too, its warning whole.
    setsid "$PROGRAM" --start-screen >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    for ((i = 0; i < 100; i++)); do
        id=$(xdotool search --onlyvisible --name 'start screen' 2>/dev/null | head -1)
        [[ -n $id ]] && inside "$id" "${screen%x*}" "${screen#*x}" && break
        still_running || fail "$what: the start screen ended: $(cat "$WORK/stderr")"
        sleep 0.1
    done
    [[ -n $id ]] && inside "$id" "${screen%x*}" "${screen#*x}" ||
        fail "$what: the start screen's window is ${id:+$(geometry "$id")}, not a 4:3 window inside the screen"
    kill -KILL "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
    [[ -n $wm ]] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
    rm -f "$WORK/wm-ready"
    stop_x
done
echo ok
