#!/usr/bin/env bash
# Two monitors under Wine: an X server of two screens side by side as one
# desktop (Xephyr's Xinerama, without RandR, whose one output Wine would
# take for the only monitor), nested in an Xvfb of its own.
#   - morventil.scr /s shows the picture on the monitor at 0, 0 and covers
#     the other one in black (the desktop behind is red); a move of the
#     mouse ends it with 0;
#   - morventil.exe opens full screen on the monitor it was started from,
#     with nothing to tell but the pointer, there the second one.
#   monitors.sh morventil.scr morventil.exe
scr=$1
exe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../whole/common.sh" "$exe"
need Xvfb Xephyr xdpyinfo xdotool xwininfo xsetroot setsid import
source "$here/common.sh"
NESTED_PID=
finish() {
    [[ -n $NESTED_PID ]] && kill "$NESTED_PID" 2>/dev/null && wait "$NESTED_PID" 2>/dev/null
    wine_finish
}
trap finish EXIT

start_x 2000x900x24
# The nested server on a free display of its own, as start_x draws one.
for ((tries = 0; tries < 20; tries++)); do
    n=$((200 + RANDOM % 800))
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
    Xephyr ":$n" -screen 800x600 -screen 1024x768 +xinerama -extension RANDR -nolisten tcp -noreset \
        >"$WORK/xephyr.log" 2>&1 &
    NESTED_PID=$!
    for ((i = 0; i < 100; i++)); do
        xdpyinfo -display ":$n" >/dev/null 2>&1 && [[ $(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null) == "$NESTED_PID" ]] &&
            break 2
        kill -0 "$NESTED_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill "$NESTED_PID" 2>/dev/null
    wait "$NESTED_PID" 2>/dev/null
    NESTED_PID=
done
[[ -n $NESTED_PID ]] || fail "no nested X server would start: $(cat "$WORK/xephyr.log")"
export DISPLAY=:$n
heads=$(xdpyinfo -ext XINERAMA | grep -c 'head #')
[[ $heads == 2 ]] || fail "the nested server has $heads monitors, not 2"
xsetroot -solid '#ff0000'

# The programs' windows, each as WIDTHxHEIGHT+X+Y, in one line, sorted.
windows() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Morventil$' 2>/dev/null); do geometry "$id"; done | sort | tr '\n' ' '
}
# Waits (at most 20 s) until the windows are these.
wait_windows() {
    local i
    for ((i = 0; i < 200; i++)); do
        [[ $(windows) == "$1" ]] && return 0
        still_running || { wait "$PROGRAM_PID"; fail "$2: it ended (status $?) with its windows $(windows)"; }
        sleep 0.1
    done
    fail "$2: the windows are '$(windows)', expected '$1'"
}

setsid "$wine_sh" "$scr" /s </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
wait_windows "1024x768+800+0 800x600+0+0 " "/s"
# The outermost bar, at the picture's left edge half way down: neither the
# red desktop (the window not drawn yet) nor black (the gentle view fading
# in from black).
for ((i = 0; i < 100; i++)); do
    bar=$(root_pixel 2 300)
    [[ $bar != 0,0,0 && $bar != 255,0,0 ]] && break
    sleep 0.1
done
[[ $bar != 0,0,0 && $bar != 255,0,0 ]] || fail "/s: no picture on the first monitor: $bar"
for at in "801 1" "1300 400" "1823 767"; do
    # shellcheck disable=SC2086
    [[ $(root_pixel $at) == 0,0,0 ]] || fail "/s: the second monitor at $at is $(root_pixel $at), not covered"
done
[[ -n ${MORVENTIL_SHOT:-} ]] && import -window root "$MORVENTIL_SHOT"
xdotool mousemove 1300 400
sleep 0.5
xdotool mousemove 1340 400
wait_program
[[ $STATUS == 0 ]] || fail "/s: exit status $STATUS after the mouse moved, expected 0"

# Started with the pointer on the second monitor: full screen there.
xdotool mousemove 1500 300
setsid "$wine_sh" "$exe" </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
wait_windows "1024x768+800+0 " "the program"
xdotool key a
wait_program
[[ $STATUS == 0 ]] || fail "the program: exit status $STATUS after a key, expected 0"
echo ok
