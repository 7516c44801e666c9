#!/usr/bin/env bash
# An X display of two screens, DISPLAY naming the second (":n.1"). SDL makes
# its windows on the first screen whatever DISPLAY names: the program shows
# its picture there and says so in one line, and says nothing where DISPLAY
# names the first. The screensaver's root window (SAVER -root) is the
# screen named.
#   screens.sh PROGRAM SAVER
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid import
saver=$2
start_x 640x480x24 -screen 1 800x600x24
display=${DISPLAY%.*}
name=$(basename "$PROGRAM")

# DISPLAY named | what goes to standard error
cases=(
    "$display.1|$name: the window opens on screen 0 of the X display, not on screen 1 (SDL's limit)"
    "$display.0|"
    "$display|"
)
for row in "${cases[@]}"; do
    IFS='|' read -r named said <<<"$row"
    DISPLAY=$named setsid "$PROGRAM" >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    DISPLAY=$display.0 wait_picture
    kill -KILL "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
    [[ $(cat "$WORK/stderr") == "$said" ]] || fail "DISPLAY=$named: said '$(cat "$WORK/stderr")', expected '$said'"
done

# The screensaver on the root window of the screen named: the outermost bar
# at the left edge of the 4:3 picture on 800 x 600, half way down.
DISPLAY=$display.1 setsid "$saver" -root >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
for ((i = 0; i < 100; i++)); do
    colour=$(DISPLAY=$display.1 root_pixel 2 300)
    [[ -n $colour && $colour != 0,0,0 ]] && break
    still_running || fail "the screensaver ended: $(cat "$WORK/stderr")"
    sleep 0.1
done
[[ -n $colour && $colour != 0,0,0 ]] || fail "the screensaver's picture is not on screen 1 within 10 s"
[[ -s $WORK/stderr ]] && fail "the screensaver said '$(cat "$WORK/stderr")'"
echo ok
