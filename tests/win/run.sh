#!/usr/bin/env bash
# The Windows program under Wine on an X server of its own, one case a run:
#   run.sh CASE morventil.exe morventil-halts.exe VERSION
# options    --help, /? and -? print the help in Windows words, start
#            nothing and end with 0 (with no console, in a message box);
#            --version prints the version; /gentle and /START-SCREEN are
#            options; a mistyped one (en dash, another case) its line and 2,
#            on standard error where it is a file, else on the console
# key        Shift alone is no keystroke; a key ends the run with 0, silently
# break      Ctrl+Break, then a key: "^C" on the console and 255
# close      Alt+F4 closes the window: 255, silently
# interrupt  the console's Ctrl-C (SIGINT, which Wine hands on to a
#            program on a console): 255, silently
# fullscreen F11 and Alt+Enter to a window and back to full screen
# picture    the 4:3 picture between black bars on a wide screen
# faults     a division fault and a stack overflow: their line, 200 and 202;
#            with no console, the line in a message box; one in a DLL or on
#            another thread is left to another handler
# nodisplay  no X display: the message line on the console and 1
# box        no display and no console (started as from Explorer): the
#            message line in a message box, then 1
# shell      started as from Explorer, with no argument or a file dropped on
#            it: the start screen with its warning first; Esc leaves with 0
# Waits are bounded generously: Wine takes about 2 s to end a process.
case=$1
exe=$2
halts=$3
version=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../whole/common.sh" "$exe"
need Xvfb xdpyinfo xdotool setsid import script
source "$here/common.sh"

# start_program and the rest run PROGRAM: the .exe, under Wine.
PROGRAM=$WORK/morventil
wine_wrapper "$exe" "$PROGRAM"
wine_wrapper "$halts" "$WORK/halts"

finish() {
    cleanup
    # What is left of the prefix's Windows processes goes with the test.
    WINEPREFIX=${MORVENTIL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/morventil/wine64} \
        /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap finish EXIT

text() { tr -d '\r' <"$1"; }
quiet() {
    [[ -s $WORK/stdout ]] && fail "$1: wrote to standard output: $(text "$WORK/stdout")"
    [[ -s $WORK/stderr ]] && fail "$1: wrote to the console: $(text "$WORK/stderr")"
    return 0
}
# With no window manager the keys go to the window under the pointer.
point_at_window() { xdotool mousemove 200 200; }
window() { xdotool search --onlyvisible --name Morventil | head -1; }
# Waits (at most 10 s) until the window is width x height.
wait_size() {
    local i geometry
    for ((i = 0; i < 100; i++)); do
        geometry=$(xdotool getwindowgeometry "$(window)" 2>/dev/null | sed -n 's/ *Geometry: *//p')
        [[ $geometry == "$1" ]] && return 0
        sleep 0.1
    done
    fail "the window is ${geometry:-gone}, expected $1"
}

case $case in
options)
    # With a display, a run that started would not end by itself.
    start_x 1024x768x24
    for args in --help -h "/?" "-?" "--gentle /?"; do
        status=0
        # shellcheck disable=SC2086
        timeout 30 "$PROGRAM" $args >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
        [[ $status == 0 ]] || fail "$args: exit status $status, expected 0 at once"
        text "$WORK/stdout" | grep -q '^Usage: morventil' || fail "$args printed: $(text "$WORK/stdout")"
        [[ -s $WORK/stderr ]] && fail "$args: wrote to the console: $(text "$WORK/stderr")"
        words=$(text "$WORK/stdout" | grep -n -i -E 'terminal|SIGTERM|signal|menu entry|morventil\(6\)|man page' || true)
        [[ -z $words ]] || fail "$args: the help speaks of Linux: $words"
        text "$WORK/stdout" | grep -q 'README.txt' || fail "$args: the help does not point to README.txt"
        (($(text "$WORK/stdout" | wc -L) <= 79)) || fail "$args: a line of the help is wider than 79 columns"
    done
    status=0
    "$PROGRAM" --version >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
    [[ $status == 0 ]] || fail "--version: exit status $status"
    [[ $(text "$WORK/stdout") == "morventil $version"$'\n'"$MORVENTIL_LICENCE" ]] ||
        fail "--version printed: $(text "$WORK/stdout")"
    # Windows's spellings, in any case, are the options they name: with no
    # display the run starts and says so.
    for args in /gentle /START-SCREEN "/Gentle play"; do
        status=0
        # shellcheck disable=SC2086
        timeout 30 env -u DISPLAY "$PROGRAM" $args >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
        [[ $status == 1 && $(text "$WORK/stderr") == "VGA Monitor and Graphics Card Required" ]] ||
            fail "$args: exit status $status, '$(text "$WORK/stderr")': the run did not start"
    done
    # One written the Windows way that is none of the program's, and the
    # options mistyped (the en or em dash of a word processor, another
    # case): their line and 2, and nothing starts. The arguments reach the
    # program from the wide command line.
    en=$'\xe2\x80\x93' em=$'\xe2\x80\x94'
    for row in "/fast:" "${en}gentle:--gentle" "${em}gentle:--gentle" "${en}help:--help" "Gentle:--gentle" \
        "--Gentle:--gentle" "GENTLE:--gentle"; do
        word=${row%:*} meant=${row##*:}
        said="morventil: unknown option '$word' (try 'morventil --help')"
        [[ -n $meant ]] && said="morventil: '$word' is no option; did you mean '$meant'? (try 'morventil --help')"
        status=0
        LC_ALL=C.UTF-8 timeout 30 env -u DISPLAY "$PROGRAM" "$word" --gentle >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
        [[ $status == 2 ]] || fail "'$word': exit status $status, expected 2"
        [[ $(text "$WORK/stderr") == "$said" ]] || fail "'$word': standard error shows '$(text "$WORK/stderr")'"
    done
    # Wine's desktop, started without a display by the runs before, would
    # go on showing nothing: the prefix's processes end first.
    wine_end_prefix
    # Started with no console, as from Explorer: the help in a message box.
    boxed "/? with no console" 0 "$exe" "/?"
    # Started from a console (cmd on a terminal, script's): a line goes to
    # standard error where that was sent to a file, else to the console, in
    # UTF-16, so that the en dash shows as one.
    c=${MORVENTIL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/morventil/wine64}/drive_c
    cp "$exe" "$c/morventil-options.exe"
    rm -f "$c/morventil-options.txt"
    LC_ALL=C.UTF-8 timeout 60 script -qec "'$wine_sh' cmd /c 'C:\morventil-options.exe ${en}gentle 2>C:\morventil-options.txt'" \
        /dev/null </dev/null >"$WORK/console" 2>&1
    [[ $(text "$c/morventil-options.txt") == "morventil: '${en}gentle' is no option; did you mean '--gentle'? (try 'morventil --help')" ]] ||
        fail "2>file from a console: the file holds '$(text "$c/morventil-options.txt")'; the console: $(text "$WORK/console")"
    LC_ALL=C.UTF-8 timeout 60 script -qec "'$wine_sh' cmd /c 'C:\morventil-options.exe ${en}gentle'" /dev/null </dev/null \
        >"$WORK/console" 2>&1
    rm -f "$c/morventil-options.exe" "$c/morventil-options.txt"
    text "$WORK/console" | tr -d '\n' | grep -q "morventil: '${en}gentle' is no option" ||
        fail "on the console: '$(text "$WORK/console")'"
    ;;
key)
    start_x
    start_program
    point_at_window
    xdotool key shift
    sleep 1
    still_running || fail "Shift alone ended the run"
    xdotool key a
    wait_program
    [[ $STATUS == 0 ]] || fail "exit status $STATUS after a key, expected 0"
    quiet "a key"
    ;;
break)
    start_x
    start_program
    point_at_window
    xdotool key ctrl+Pause
    sleep 1
    still_running || fail "Ctrl+Break alone ended the run"
    xdotool key a
    wait_program
    [[ $STATUS == 255 ]] || fail "exit status $STATUS after Ctrl+Break and a key, expected 255"
    [[ $(text "$WORK/stderr") == "^C" ]] || fail "console shows '$(text "$WORK/stderr")', expected ^C"
    [[ -s $WORK/stdout ]] && fail "wrote to standard output: $(text "$WORK/stdout")"
    ;;
close)
    start_x
    start_program
    point_at_window
    xdotool key alt+F4
    wait_program
    [[ $STATUS == 255 ]] || fail "exit status $STATUS after Alt+F4, expected 255"
    quiet "Alt+F4"
    ;;
interrupt)
    # Wine gives a console's Ctrl-C only to a program on a console, which
    # morventil.exe is only when started from one: the run-time services
    # are started on one by morventil-halts.exe.
    setsid "$WORK/halts" console >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    for ((i = 0; i < 100; i++)); do
        [[ $(text "$WORK/stdout") == ready ]] && break
        still_running || fail "it ended before it was ready: $(text "$WORK/stderr")"
        sleep 0.1
    done
    : >"$WORK/stdout"
    kill -s INT "$PROGRAM_PID"
    wait_program
    [[ $STATUS == 255 ]] || fail "exit status $STATUS after the console's Ctrl-C, expected 255"
    quiet "the console's Ctrl-C"
    ;;
fullscreen)
    start_x 1280x1024x24
    start_program
    point_at_window
    wait_size 1280x1024
    xdotool key F11
    # The window's start size: the largest multiple of 320 x 240 in 80 %.
    wait_size 960x720
    xdotool key F11
    wait_size 1280x1024
    xdotool key alt+Return
    wait_size 960x720
    xdotool key alt+Return
    wait_size 1280x1024
    xdotool key a
    wait_program
    [[ $STATUS == 0 ]] || fail "exit status $STATUS after a key, expected 0"
    ;;
picture)
    start_x 1920x1080x24
    start_program
    # The picture is 1440 x 1080 from x = 240: the outermost bar inside it,
    # the letterbox black outside.
    [[ $(root_pixel 236 540) == 0,0,0 ]] || fail "the letterbox at 236,540 is $(root_pixel 236 540)"
    [[ $(root_pixel 1683 540) == 0,0,0 ]] || fail "the letterbox at 1683,540 is $(root_pixel 1683 540)"
    [[ $(root_pixel 1677 540) != 0,0,0 ]] || fail "the picture's right edge at 1677,540 is black"
    [[ $(root_pixel 960 3) != 0,0,0 ]] || fail "the picture's top at 960,3 is black"
    [[ -n ${MORVENTIL_SHOT:-} ]] && import -window root "$MORVENTIL_SHOT"
    point_at_window
    xdotool key a
    wait_program
    [[ $STATUS == 0 ]] || fail "exit status $STATUS after a key, expected 0"
    ;;
faults)
    for row in divide:200 recurse:202; do
        what=${row%:*} expected=${row#*:}
        status=0
        timeout 60 "$WORK/halts" "$what" >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
        [[ $status == "$expected" ]] || fail "$what: exit status $status, expected $expected: $(text "$WORK/stderr")"
        text "$WORK/stdout" | grep -qxE "Runtime error $expected at [0-9A-F]{4}:[0-9A-F]{4}\." ||
            fail "$what: standard output shows '$(text "$WORK/stdout")'"
        [[ -s $WORK/stderr ]] && fail "$what: wrote to the console: $(text "$WORK/stderr")"
    done
    # Faults outside the run's own code are left to whoever handles them.
    for what in foreign thread; do
        status=0
        timeout 60 "$WORK/halts" "$what" >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
        [[ $status == 42 ]] || fail "$what: exit status $status, expected 42 from the test's own handler: $(text "$WORK/stdout")"
    done
    # Started with no standard handles (Wine's start, as Explorer starts
    # it), the line shows in a message box.
    start_x 1024x768x24
    for row in divide:200 recurse:202; do
        boxed "${row%:*} with no console" "${row#*:}" "$halts" "${row%:*}"
    done
    ;;
nodisplay)
    status=0
    timeout 60 env -u DISPLAY "$PROGRAM" >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
    [[ $status == 1 ]] || fail "exit status $status, expected 1"
    [[ $(text "$WORK/stderr") == "VGA Monitor and Graphics Card Required" ]] ||
        fail "console shows '$(text "$WORK/stderr")'"
    [[ -s $WORK/stdout ]] && fail "wrote to standard output: $(text "$WORK/stdout")"
    ;;
box)
    # SDL_VIDEODRIVER=dummy is a display no person sees.
    start_x 1024x768x24
    SDL_VIDEODRIVER=dummy boxed "no display and no console" 1 "$exe"
    ;;
shell)
    # Wine's start gives the program no standard handles, as Explorer does;
    # with no argument, and with a file dropped on the program.
    start_x 1024x768x24
    for dropped in "" "C:\\dropped file.txt"; do
        setsid "$wine_sh" start /wait /unix "$exe" ${dropped:+"$dropped"} >"$WORK/stdout" 2>"$WORK/stderr" &
        PROGRAM_PID=$!
        id=
        for ((i = 0; i < 100; i++)); do
            id=$(xdotool search --onlyvisible --name '^Morventil \(start screen\)$' 2>/dev/null | head -1) &&
                [[ -n $id ]] && break
            still_running || { wait "$PROGRAM_PID"; fail "'$dropped': it ended (status $?) with no start screen"; }
            sleep 0.1
        done
        [[ -n $id ]] || fail "'$dropped': no start screen within 10 s"
        xdotool search --name '^Morventil$' >/dev/null 2>&1 &&
            fail "'$dropped': the picture's window is there beside the start screen"
        xdotool mousemove --window "$id" 10 10
        xdotool key Escape
        wait_program
        [[ $STATUS == 0 ]] || fail "'$dropped': Esc on the start screen: exit status $STATUS, expected 0"
    done
    ;;
*)
    fail "no case '$case'"
    ;;
esac
echo ok
