#!/usr/bin/env bash
# An X display of two screens: the picture shows on the screen DISPLAY names
# (":n.1" the second, ":n" and ":n.0" the first), full screen at that
# screen's size, and nothing is said about it. The screensaver's root window
# (SAVER -root) is the screen named too. A screen the display does not have
# (":n.2", and negative numbers, which Xlib takes as they are) is no display:
# the VGA message and 1, from both.
#   screens.sh PROGRAM SAVER
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool xwininfo setsid import
saver=$2
start_x 640x480x24 -screen 1 800x600x24
display=${DISPLAY%.*}

# How many top-level windows called Morventil the screen has.
windows_on() { xwininfo -display "$display.$1" -root -children 2>/dev/null | grep -c '"Morventil"'; }

# DISPLAY named | the screen the picture is on | its size
cases=(
    "$display.1|1|800x600"
    "$display.0|0|640x480"
    "$display|0|640x480"
)
for row in "${cases[@]}"; do
    IFS='|' read -r named screen size <<<"$row"
    DISPLAY=$named setsid "$PROGRAM" >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    DISPLAY=$display.$screen wait_picture
    id=$(DISPLAY=$display.$screen xdotool search --onlyvisible --name Morventil | head -1)
    [[ $(DISPLAY=$display.$screen geometry "$id") == "$size+0+0" ]] ||
        fail "DISPLAY=$named: the window is $(DISPLAY=$display.$screen geometry "$id"), expected $size+0+0"
    [[ $(windows_on $((1 - screen))) == 0 ]] || fail "DISPLAY=$named: a window on screen $((1 - screen)) too"
    kill -KILL "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
    [[ -s $WORK/stderr ]] && fail "DISPLAY=$named: said '$(cat "$WORK/stderr")'"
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
kill -TERM "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null
PROGRAM_PID=

for named in "$display.2" "$display.-1" "$display.-1000000"; do
    for run in "$PROGRAM" "$saver -root"; do
        status=0
        # shellcheck disable=SC2086
        DISPLAY=$named timeout 20 setsid -w $run >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
        [[ $status == 1 && $(cat "$WORK/stderr") == "VGA Monitor and Graphics Card Required" ]] ||
            fail "DISPLAY=$named, ${run##*/}: exit status $status, said '$(cat "$WORK/stderr")'"
        [[ -s $WORK/stdout ]] && fail "DISPLAY=$named, ${run##*/}: wrote to standard output"
    done
done
echo ok
