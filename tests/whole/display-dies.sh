#!/usr/bin/env bash
# The X server killed while the run starts, at moments spread over its first
# 60 ms (asking the server, SDL's connection, the window, the first frame):
# the run ends as when the display goes away at any other time, and Xlib
# says nothing. Before the display is found that is no display: the message
# line and exit 1; while graphics start, one line saying the display went
# away and exit 1; once there is a window, the status of the display going
# away (AFTER_WINDOW: 255 for the program, 0 for the screensaver) with
# nothing printed.
#   display-dies.sh PROGRAM AFTER_WINDOW [ARGUMENTS...]
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo setsid timeout
after_window=$2
shift 2
expected="VGA Monitor and Graphics Card Required"
runs=30
declare -A seen
for ((run = 0; run < runs; run++)); do
    start_x 640x480x24
    delay_ms=$((5 + run * 55 / (runs - 1)))
    setsid "$PROGRAM" "$@" >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    sleep "0.$(printf %03d "$delay_ms")"
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    # A killed server leaves its lock file and socket behind: they would
    # keep its display number from every later server on this machine.
    rm -f "/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}"
    wait_program
    said=$(cat "$WORK/stderr")
    [[ -s $WORK/stdout ]] && fail "killed after $delay_ms ms: wrote to standard output: $(cat "$WORK/stdout")"
    case "$STATUS|$said" in
        "1|$expected" | "1|$(basename "$PROGRAM"): the display went away while graphics started" | "$after_window|") ;;
        *) fail "killed after $delay_ms ms: exit status $STATUS, and on the console: '$said'" ;;
    esac
    seen["$STATUS${said:+ with the message}"]=1
done
echo "ok (${!seen[*]})"
