#!/usr/bin/env bash
# morventil.scr under Wine on an X server of its own:
#   /s         the picture full screen; a mouse move of a pixel goes on, one
#              of 40 ends it with 0, and so does a key
#   /p HWND    the picture in the window given (morventil-preview's); when
#              that window is destroyed the saver ends with 0
#   a bad command line, or /p HWND of no window: one line that says so on
#              the console, and 2; with no console, in a message box
# (/c, the settings dialog, is settings.sh's.)
#   saver.sh morventil.scr morventil-preview.exe
scr=$1
preview=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../whole/common.sh" "$scr"
need Xvfb xdpyinfo xdotool setsid import
source "$here/common.sh"
finish() {
    cleanup
    [[ -n ${PREVIEW_PID:-} ]] && kill -KILL "$PREVIEW_PID" 2>/dev/null
    WINEPREFIX=${MORVENTIL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/morventil/wine64} \
        /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap finish EXIT
wine_wrapper "$scr" "$WORK/scr"
wine_wrapper "$preview" "$WORK/preview"

start_x 1024x768x24
xdotool mousemove 300 300
for ending in "mousemove 340 340" "key a"; do
    printf '#!/bin/sh\nexec "%s" /s\n' "$WORK/scr" >"$WORK/show"
    chmod +x "$WORK/show"
    PROGRAM=$WORK/show
    start_program
    xdotool mousemove 301 300
    sleep 1
    still_running || fail "/s: a mouse move of one pixel ended it"
    xdotool $ending
    wait_program
    [[ $STATUS == 0 ]] || fail "/s: exit status $STATUS after $ending, expected 0"
    xdotool mousemove 300 300
done

# The preview: a window at 100,100 of 320 x 240, destroyed after 8 s.
setsid "$WORK/preview" 8 >"$WORK/handle" 2>/dev/null &
PREVIEW_PID=$!
for ((i = 0; i < 100; i++)); do
    [[ -s $WORK/handle ]] && break
    sleep 0.1
done
handle=$(tr -d '\r\n' <"$WORK/handle")
[[ -n $handle ]] || fail "morventil-preview gave no handle"
setsid "$WORK/scr" /p "$handle" >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
# The outermost bar at the preview's left edge, half way down (320 x 240 is
# the picture's own 4:3 shape).
colour=
for ((i = 0; i < 50; i++)); do
    colour=$(root_pixel 101 220)
    [[ -n $colour && $colour != 0,0,0 && $colour != 255,255,255 ]] && break
    still_running || fail "/p: it ended before its picture showed: $(cat "$WORK/stderr")"
    sleep 0.1
done
[[ $colour != 0,0,0 && $colour != 255,255,255 ]] || fail "/p: the preview window shows $colour"
[[ $(root_pixel 50 50) == 0,0,0 ]] || fail "/p: the picture is outside the preview window"
# The preview window destroyed: the saver ends.
wait "$PREVIEW_PID" 2>/dev/null
PREVIEW_PID=
wait_program
[[ $STATUS == 0 ]] || fail "/p: exit status $STATUS once the window went, expected 0"

# Each bad command line: its line on the console it was started from, and 2;
# the en dash of a word processor's "-s" named as it was typed.
while IFS=: read -r args expected; do
    status=0
    # shellcheck disable=SC2086
    LC_ALL=C.UTF-8 timeout 60 "$WORK/scr" $args >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
    [[ $status == 2 ]] || fail "$args: exit status $status, expected 2"
    [[ $(tr -d '\r' <"$WORK/stderr") == "morventil.scr: $expected" ]] ||
        fail "$args: the console shows '$(cat "$WORK/stderr")'"
    [[ -s $WORK/stdout ]] && fail "$args: wrote to standard output: $(cat "$WORK/stdout")"
done <<'ROWS'
/p 12345678:the preview window 12345678 does not exist
/p:/p needs the preview window's handle
/p 0:/p needs the preview window's handle
/x:unknown option '/x'; it takes /s (show), /p HWND (preview) or /c (settings)
/save:unknown option '/save'; it takes /s (show), /p HWND (preview) or /c (settings)
/:unknown option '/'; it takes /s (show), /p HWND (preview) or /c (settings)
-:unknown option '-'; it takes /s (show), /p HWND (preview) or /c (settings)
–s:unknown option '–s'; it takes /s (show), /p HWND (preview) or /c (settings)
ROWS

# Started with no console (Wine's start gives no standard handles, as
# Explorer gives none), the line shows in a message box.
boxed "/p 12345678 with no console" 2 "$scr" /p 12345678
echo ok
