#!/usr/bin/env bash
# Under each window manager at hand: F11 to a window, the window moved, F11
# to full screen and back puts the window where it was left, to the pixel,
# round trip after round trip, also where the window manager frames full
# screen with nothing and tells the frame's size only once it frames the
# window again. openbox is the suite's; fluxbox and xfwm4 are tried where
# installed.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid xprop xwininfo import openbox

window() { xdotool search --name Morventil | head -1; }
# "WIDTHxHEIGHT+X+Y" of the window's inside, from the X server; "full" when
# it is full screen.
place() {
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && { echo full; return; }
    geometry "$1"
}
# Waits (at most 5 s) for the window's place to be the one given, or with
# "other" for it to be any other.
await() {
    local id=$1 wanted=$2 i now
    for ((i = 0; i < 50; i++)); do
        still_running || fail "$wm, $3: the run ended"
        now=$(place "$id")
        if [[ ${4:-} == other ]]; then
            [[ $now != "$wanted" ]] && return 0
        else
            [[ $now == "$wanted" ]] && return 0
        fi
        sleep 0.1
    done
    fail "$wm, $3: the window is at $now, expected ${4:+other than }$wanted"
}

# Waits (at most 5 s) until the window's place is the same twice in a row,
# a fifth of a second apart: the window manager has done with it.
settle() {
    local i now before=
    for ((i = 0; i < 25; i++)); do
        now=$(place "$id")
        [[ $now == "$before" ]] && return 0
        before=$now
        sleep 0.2
    done
}

# Presses a key once the window has the keyboard (a window manager may give
# it a moment after mapping it).
press() {
    local i
    for ((i = 0; i < 50; i++)); do
        [[ $(xdotool getwindowfocus 2>/dev/null) == "$id" ]] && break
        xdotool windowfocus "$id" 2>/dev/null
        sleep 0.1
    done
    xdotool key "$1"
}

# Starts the window manager named and waits until it has announced itself
# on the root window.
start_named_wm() {
    case $1 in
        openbox) start_wm; return ;;
        fluxbox) HOME=$WORK fluxbox >"$WORK/wm.log" 2>&1 & ;;
        # xfwm4 reads its settings over D-Bus: without them it frames nothing.
        xfwm4) HOME=$WORK dbus-run-session -- xfwm4 --compositor=off >"$WORK/wm.log" 2>&1 & ;;
    esac
    WM_PID=$!
    trap 'kill "$WM_PID" 2>/dev/null; cleanup' EXIT
    local i
    for ((i = 0; i < 100; i++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "$1 did not start within 10 s: $(cat "$WORK/wm.log")"
}

tried=()
for wm in openbox fluxbox xfwm4; do
    command -v "$wm" >/dev/null || continue
    [[ $wm == xfwm4 ]] && ! command -v dbus-run-session >/dev/null && continue
    start_x 1280x1024x24
    start_named_wm "$wm"
    start_program
    id=$(window)
    await "$id" full "at start"
    press F11
    await "$id" full "after F11" other
    settle
    # Moved by the user, by its frame as window managers move windows.
    before=$(place "$id")
    xdotool windowmove "$id" 100 80
    await "$id" "$before" "moved" other
    settle
    left=$(place "$id")
    for trip in 1 2 3; do
        press F11
        await "$id" full "round trip $trip, full screen"
        press F11
        await "$id" "$left" "round trip $trip, back in a window"
    done
    kill -KILL "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
    # fluxbox may take its time over a request to end.
    kill -KILL "$WM_PID" 2>/dev/null
    wait "$WM_PID" 2>/dev/null
    stop_x
    tried+=("$wm")
done
echo "ok (${tried[*]})"
