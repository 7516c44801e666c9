#!/usr/bin/env bash
# With no window manager the run's full screen is a borderless window of the
# screen's size, whatever the size, the smallest VGA-sized one too: the
# window's least size (320 x 240) is for the decorated window alone. F11
# there and back gives the screen again.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid xwininfo import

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

for screen in 320x200 640x480 1280x1024; do
    start_x "${screen}x24"
    start_program
    id=$(xdotool search --onlyvisible --name Morventil | head -1)
    await "$id" "$screen+0+0" "$screen at start"
    xdotool key F11
    for ((i = 0; i < 50; i++)); do
        [[ $(geometry "$id") != "$screen+0+0" ]] && break
        sleep 0.1
    done
    xdotool key F11
    await "$id" "$screen+0+0" "$screen after F11 twice"
    kill -KILL "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
    stop_x
done
echo ok
