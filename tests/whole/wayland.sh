#!/usr/bin/env bash
# Native Wayland on a compositor that draws on the processor (weston's
# pixman renderer, in a window of its own on Xvfb): SDL's renderer on a
# software rasteriser is the way left there, and the program takes it
# rather than giving up; the start screen's window has no surface of its own
# there and is drawn through SDL's texture. Named by SDL_VIDEODRIVER, or
# found as the display there is: the picture shows (after the start
# screen's warning, where it is asked for) and a key ends the run with 0.
# With no EGL that works (SDL needs it for any Wayland window), the line
# says so and what to do, and the run ends with 1.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool xwininfo setsid import convert weston
start_x 1024x768x24
mkdir -m 700 "$WORK/runtime"
XDG_RUNTIME_DIR=$WORK/runtime weston --backend=x11-backend.so --use-pixman --socket=wayland-test \
    --width=640 --height=480 >"$WORK/weston.log" 2>&1 &
WESTON_PID=$!
trap 'kill "$WESTON_PID" 2>/dev/null; cleanup' EXIT
# weston's window on the X server, once its socket is there.
weston=
for ((i = 0; i < 100; i++)); do
    [[ -S $WORK/runtime/wayland-test ]] &&
        weston=$(xwininfo -root -children 2>/dev/null | awk '/"Weston Compositor/ { print $1; exit }') && [[ -n $weston ]] && break
    kill -0 "$WESTON_PID" 2>/dev/null || fail "weston ended: $(cat "$WORK/weston.log")"
    sleep 0.1
done
[[ -n $weston ]] || fail "weston did not start within 10 s: $(cat "$WORK/weston.log")"
# What weston's desktop shows where the picture will be, once it has faded
# in: the same twice in a row.
background="" before=""
for ((i = 0; i < 50; i++)); do
    background=$(root_pixel 2 240)
    [[ -n $background && $background != 0,0,0 && $background == "$before" ]] && break
    before=$background
    sleep 0.2
done

# Presses the key until the program takes it: weston gives its keyboard to
# its window once the pointer is in it.
press() {
    xdotool mousemove --window "$weston" 320 240
    for ((i = 0; i < 40; i++)); do
        xdotool key "$1"
        "${@:2}" && return 0
        sleep 0.25
    done
}
# Whether the start screen's warning (its yellow) shows on weston's output.
warning_shown() {
    import -window root -crop 640x480+0+0 "$WORK/shot.png" 2>/dev/null &&
        convert "$WORK/shot.png" -unique-colors -depth 8 txt:- 2>/dev/null | grep -q '#FFFF55'
}
ended() { ! still_running; }
warning_gone() { ! warning_shown; }

# how the display is found | the environment beyond the Wayland display's | the program's arguments
cases=(
    "SDL_VIDEODRIVER=wayland|SDL_VIDEODRIVER=wayland|"
    "no X display, the drivers tried in turn|-u DISPLAY|"
    "the start screen first, G|SDL_VIDEODRIVER=wayland|--start-screen"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what environment arguments <<<"$row"
    # shellcheck disable=SC2086
    env $environment XDG_RUNTIME_DIR="$WORK/runtime" WAYLAND_DISPLAY=wayland-test \
        setsid "$PROGRAM" $arguments >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    if [[ -n $arguments ]]; then
        for ((i = 0; i < 100; i++)); do
            warning_shown && break
            still_running || { wait "$PROGRAM_PID"; fail "$what: the program ended (status $?): $(cat "$WORK/stderr")"; }
            sleep 0.1
        done
        warning_shown || fail "$what: the start screen's warning did not show within 10 s"
        press g warning_gone
    fi
    # Full screen on weston's 640 x 480: the outermost bar at the left edge
    # half way down, neither black nor the desktop.
    colour=
    for ((i = 0; i < 100; i++)); do
        still_running || { wait "$PROGRAM_PID"; fail "$what: the program ended (status $?): $(cat "$WORK/stderr")"; }
        colour=$(root_pixel 2 240)
        [[ -n $colour && $colour != 0,0,0 && $colour != "$background" ]] && break
        sleep 0.1
    done
    [[ -n $colour && $colour != 0,0,0 && $colour != "$background" ]] ||
        fail "$what: no picture within 10 s (the pixel is ${colour:-unread}, the desktop's $background)"
    press a ended
    wait_program
    [[ $STATUS == 0 ]] || fail "$what: exit status $STATUS after a key, expected 0: $(cat "$WORK/stderr")"
    [[ -s $WORK/stdout ]] && fail "$what: wrote to standard output: $(cat "$WORK/stdout")"
done

# No EGL: glvnd given a vendor list that names no library.
for arguments in "" --start-screen; do
    ended=0
    # shellcheck disable=SC2086
    __EGL_VENDOR_LIBRARY_FILENAMES=$WORK/no-such-vendor.json SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR=$WORK/runtime \
        WAYLAND_DISPLAY=wayland-test timeout 20 setsid -w "$PROGRAM" $arguments >"$WORK/stdout" 2>"$WORK/stderr" ||
        ended=$?
    said=$(grep '^morventil: ' "$WORK/stderr")
    [[ $ended == 1 && $said == *EGL*SDL_VIDEODRIVER=x11* && $(wc -l <<<"$said") == 1 ]] ||
        fail "no EGL${arguments:+, $arguments}: exit status $ended, said '$(cat "$WORK/stderr")'"
done
echo ok
