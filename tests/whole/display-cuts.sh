#!/usr/bin/env bash
# The display going away at each moment of the start-up, one moment a run:
# a display in front of the real X server (cut-display.py) closes every
# connection once the server has sent its n-th piece of data, for n from 0
# (each connection taken and closed at once) to the count a whole start-up
# takes. The program never dies by a signal (a write to the closed
# connection raises SIGPIPE), and never ends with 1 silently: before the
# display is found that is no display (the VGA line and 1), while graphics
# start one line saying the display went away (1), once there is a window
# the status of the display going away (AFTER_WINDOW: 255 for the program, 0
# for the screensaver) with nothing printed.
#   display-cuts.sh PROGRAM AFTER_WINDOW [ARGUMENTS...]   (-root: the picture on the root window)
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid import python3
after_window=$2
shift 2
name=$(basename "$PROGRAM")
cutter=$(dirname "$0")/cut-display.py
CUT_PID=
trap '[[ -n $CUT_PID ]] && kill "$CUT_PID" 2>/dev/null; cleanup' EXIT
start_x 640x480x24
real=${DISPLAY#:}

# Starts the cutting display, cutting at $1, on a free number: FAKE.
start_cut() {
    local tries i
    for ((tries = 0; tries < 20; tries++)); do
        FAKE=$((200 + RANDOM % 800))
        [[ -e /tmp/.X$FAKE-lock || -e /tmp/.X11-unix/X$FAKE ]] && continue
        grep -q "@/tmp/.X11-unix/X$FAKE\$" /proc/net/unix 2>/dev/null && continue
        python3 "$cutter" "$real" "$FAKE" "$1" >"$WORK/cut" 2>"$WORK/cut.log" &
        CUT_PID=$!
        for ((i = 0; i < 100; i++)); do
            [[ -s $WORK/cut ]] && return 0
            kill -0 "$CUT_PID" 2>/dev/null || break
            sleep 0.05
        done
        wait "$CUT_PID"
        (($? == 3)) || fail "the cutting display did not start: $(cat "$WORK/cut.log")"
    done
    fail "no free display number for the cutting display"
}

stop_cut() {
    kill "$CUT_PID" 2>/dev/null
    wait "$CUT_PID" 2>/dev/null
    CUT_PID=
}

# How many pieces of data a start-up takes, until the picture shows.
start_cut count
DISPLAY=:$FAKE setsid "$PROGRAM" "$@" >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
if [[ " $* " == *" -root "* ]]; then
    # On the root window: the outermost bar at the left edge of the 4:3
    # picture, half way down the 640 x 480 screen.
    for ((i = 0; i < 100; i++)); do
        colour=$(root_pixel 2 240)
        [[ -n $colour && $colour != 0,0,0 ]] && break
        still_running || fail "the program ended before its picture showed: $(cat "$WORK/stderr")"
        sleep 0.1
    done
    [[ -n $colour && $colour != 0,0,0 ]] || fail "the picture did not appear on the root window within 10 s"
else
    wait_picture
fi
kill -TERM "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null
PROGRAM_PID=
stop_cut
whole=$(tail -1 "$WORK/cut")
[[ $whole =~ ^[0-9]+$ && $whole -gt 0 ]] || fail "the start-up's count of data is '$whole'"

declare -A seen
for cut in 0 1 2 3 $(for ((i = 1; i <= 12; i++)); do echo $((whole * i / 12)); done); do
    start_cut "$cut"
    DISPLAY=:$FAKE setsid "$PROGRAM" "$@" >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    wait_program
    stop_cut
    said=$(cat "$WORK/stderr")
    [[ -s $WORK/stdout ]] && fail "cut after $cut of $whole: wrote to standard output: $(cat "$WORK/stdout")"
    # A display that takes the connection and closes it is no display.
    if ((cut == 0)); then
        [[ "$STATUS|$said" == "1|VGA Monitor and Graphics Card Required" ]] ||
            fail "each connection closed at once: exit status $STATUS, and on the console: '$said'"
    fi
    case "$STATUS|$said" in
        "1|VGA Monitor and Graphics Card Required" | "1|$name: the display went away while graphics started" | \
            "$after_window|") ;;
        *) fail "cut after $cut of $whole: exit status $STATUS, and on the console: '$said'" ;;
    esac
    seen["$STATUS${said:+ with a line}"]=1
done
echo "ok (${!seen[*]})"
