#!/usr/bin/env bash
# The menu entry's start screen (--start-screen): the warning in the text
# mode's colours and nothing of the picture; Esc leaves with 0 before any
# frame of it was shown, G, Enter and Space start the gentle view and only F
# the full effect; stray presses choose nothing.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid import compare openbox
screen=${SCREEN:-640x480x24}
# On a colormap's 8 bits the screen shows the colours of the colormap
# installed, which only the server's framebuffer file tells; the root is
# black there, so that the file holds only the start screen's colours.
if [[ ${screen##*x} == 8 ]]; then
    start_x "$screen" -fbdir "$WORK" -br
else
    start_x "$screen"
fi

# Starts the program with the start screen and waits for it to show (its
# window's id in id); with "focused", the pointer is not moved onto it (a
# window manager gives it the keys).
start_screen() {
    setsid "$PROGRAM" --start-screen >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    local i
    for ((i = 0; i < 100; i++)); do
        id=$(xdotool search --onlyvisible --name '^Morventil \(start screen\)$' 2>/dev/null | head -1)
        [[ -n $id ]] && break
        still_running || fail "the program ended before its start screen showed: $(cat "$WORK/stderr")"
        sleep 0.1
    done
    [[ -n $id ]] || fail "no start screen within 10 s"
    # With no window manager the keys go to the window under the pointer.
    [[ ${1:-} == focused ]] || xdotool mousemove --window "$id" 10 10
    sleep 0.3
    # Only the text mode's black, grey, white, yellow and cyan are in the window.
    if [[ -e $WORK/Xvfb_screen0 ]]; then
        convert "xwd:$WORK/Xvfb_screen0" "$WORK/start.png"
    else
        import -window "$id" "$WORK/start.png"
    fi
    local colours
    colours=$(convert "$WORK/start.png" -unique-colors -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p' | sort | tr '\n' ' ')
    [[ $colours == "000000 55FFFF AAAAAA FFFF55 FFFFFF " ]] || fail "the start screen shows the colours ${colours:0:200}"
}

# Esc: status 0, and the program's picture window never appeared.
start_screen
: >"$WORK/seen"
(
    for ((i = 0; i < 100; i++)); do
        xdotool search --name '^Morventil$' >>"$WORK/seen" 2>/dev/null
        sleep 0.03
    done
) &
watcher=$!
xdotool key Escape
wait_program
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
[[ $STATUS == 0 ]] || fail "Esc: exit status $STATUS, expected 0"
[[ -s $WORK/seen ]] && fail "Esc: the picture's window appeared"
[[ -s $WORK/stdout || -s $WORK/stderr ]] && fail "Esc: wrote '$(cat "$WORK/stdout" "$WORK/stderr")'"

# Ended from outside, the start screen ends as the run does: 255, nothing
# printed, nothing of the picture started.
# what ends it | the command
cases=(
    "its window destroyed|xdotool windowclose \$id"
    "SIGTERM|kill -s TERM \$PROGRAM_PID"
    "SIGINT|kill -s INT \$PROGRAM_PID"
    "the X server ending this client|xdotool windowkill \$id"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what command <<<"$row"
    start_screen
    eval "$command"
    wait_program
    [[ $STATUS == 255 ]] || fail "$what: exit status $STATUS, expected 255"
    [[ -s $WORK/stdout || -s $WORK/stderr ]] && fail "$what: wrote '$(cat "$WORK/stdout" "$WORK/stderr")'"
done

# The choices that start the run are the same at every depth (the picture at
# 8 bits is whole.picture-depth8's).
if [[ -e $WORK/Xvfb_screen0 ]]; then
    echo ok
    exit 0
fi

# How much of the picture changes from one screenshot to the next (0 to 1):
# the full effect's colours jump from frame to frame, the gentle view's drift.
change() {
    import -window root "$WORK/a.png"
    import -window root "$WORK/b.png"
    compare -metric RMSE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | sed -n 's/.*(\(.*\))/\1/p'
}

# "stray": presses that choose nothing (F with Ctrl, Alt or Super, another
# letter, a click), then G.
for choice in Return space g f stray; do
    start_screen
    if [[ $choice == stray ]]; then
        xdotool key ctrl+f alt+f super+f x
        xdotool click 1
        xdotool key g
    else
        xdotool key "$choice"
    fi
    wait_picture
    sleep 1
    most=0
    for ((k = 0; k < 3; k++)); do
        c=$(change)
        most=$(awk -v a="$most" -v b="$c" 'BEGIN { print (b > a ? b : a) }')
    done
    # Only the named key, F, starts the full effect; the keys pressed
    # without thinking start the gentle view.
    if [[ $choice != f ]]; then
        awk -v m="$most" 'BEGIN { exit !(m < 0.2) }' || fail "$choice: the picture changed by $most between two shots, as the full effect does"
    else
        awk -v m="$most" 'BEGIN { exit !(m >= 0.2) }' || fail "$choice: the picture changed by only $most between shots"
    fi
    # The key that chose is not the run's: it goes on until the next.
    still_running || fail "$choice: the run ended on the key that started it"
    xdotool key a
    wait_program
    [[ $STATUS == 0 ]] || fail "$choice: exit status $STATUS after a key, expected 0"
done

# Under a window manager, as the menu entry starts it: the start screen has
# the keys without a click, and the gentle run goes full screen.
start_wm
xdotool mousemove 0 0
start_screen focused
xdotool key Escape
wait_program
[[ $STATUS == 0 ]] || fail "Esc under a window manager: exit status $STATUS, expected 0"
start_screen focused
xdotool key g
wait_picture
xdotool key a
wait_program
[[ $STATUS == 0 ]] || fail "G under a window manager: exit status $STATUS after a key, expected 0"
echo ok
