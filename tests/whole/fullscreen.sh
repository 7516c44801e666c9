#!/usr/bin/env bash
# Under a window manager: the program starts full screen; Alt+Enter and F11
# each switch it to a window with the usual decorations (960 x 720, the
# largest whole multiple of 320 x 240 within 80 % of a 1280 x 1024 screen,
# showing the picture) and back, and neither is a keystroke: the run goes on
# to a key that ends it with 0. Closing the window ends the run with 255.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid openbox xprop xwininfo import
start_x 1280x1024x24

start_wm

window() { xdotool search --name Morventil | head -1; }
# "full WIDTHxHEIGHT" or "window WIDTHxHEIGHT", from the X server.
state() {
    local id=$1 how=window
    xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && how=full
    echo "$how $(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')"
}
# Waits (at most 5 s) for the window to be in the state given.
await() {
    local id=$1 wanted=$2 i now
    for ((i = 0; i < 50; i++)); do
        still_running || fail "$3: the run ended"
        now=$(state "$id")
        [[ $now == "$wanted" ]] && return 0
        sleep 0.1
    done
    fail "$3: the window is '$now', expected '$wanted'"
}

start_program
id=$(window)
await "$id" "full 1280x1024" "at start"
for key in alt+Return F11; do
    xdotool key "$key"
    await "$id" "window 960x720" "after $key"
    still_running || fail "$key ended the run"
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS)
    [[ $extents =~ =\ *[0-9]+,\ *[0-9]+,\ *([1-9][0-9]*), ]] || fail "after $key the window has no title bar: $extents"
    # The picture in the window: the outermost bar at its left edge half way
    # down, wherever the window manager has the window by then.
    for ((i = 0; i < 50; i++)); do
        read -r x y < <(xwininfo -id "$id" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
        colour=$(root_pixel "$((x + 2))" "$((y + 360))")
        [[ -n $colour && $colour != 0,0,0 ]] && break
        sleep 0.1
    done
    [[ $colour != 0,0,0 ]] || fail "after $key the window shows no picture"
    xdotool key "$key"
    await "$id" "full 1280x1024" "after $key twice"
    still_running || fail "$key twice ended the run"
done
xdotool key a
wait_program
[[ $STATUS == 0 ]] || fail "exit status $STATUS after a key, expected 0"
[[ -s $WORK/stderr ]] && fail "wrote to the console: $(cat "$WORK/stderr")"

# Closed in its window by the window manager (Alt+F4 in its usual keys).
start_program
id=$(window)
xdotool key F11
await "$id" "window 960x720" "before closing"
xdotool key alt+F4
wait_program
[[ $STATUS == 255 ]] || fail "exit status $STATUS after closing the window, expected 255"
echo ok
