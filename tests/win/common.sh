# What the Windows tests share, sourced after tests/whole/common.sh: the
# Windows programs run through tools/win/wine.sh (wine_sh), the test skipped
# with 77 where there is no Wine.
wine_sh=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/win" && pwd)/wine.sh
"$wine_sh" --version >/dev/null 2>&1 || { [[ $? == 77 ]] && { echo "skipped: no wine64"; exit 77; }; }

# wine_wrapper EXE FILE: FILE, a script that runs EXE under Wine with its
# arguments, for whatever runs a program by its path.
wine_wrapper() {
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine_sh" "$1" >"$2"
    chmod +x "$2"
}

# boxed WHAT STATUS PROGRAM.exe ARGUMENTS...: the program started as
# Explorer starts it, with no standard handles (Wine's start); a message box
# shows, smaller than the screen, Return closes it, and the program ends
# with STATUS. WHAT names the case in a failure.
boxed() {
    local what=$1 expected=$2 i id= geometry width
    shift 2
    setsid "$wine_sh" start /wait /unix "$@" >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    for ((i = 0; i < 100; i++)); do
        id=$(xdotool search --onlyvisible --name '^Morventil$' 2>/dev/null | head -1) && [[ -n $id ]] && break
        still_running || { wait "$PROGRAM_PID"; fail "$what: it ended (status $?) with no message box"; }
        sleep 0.1
    done
    [[ -n $id ]] || fail "$what: no message box within 10 s"
    geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/ *Geometry: *//p')
    width=$(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x.*/\1/p')
    ((${geometry%x*} < width)) || fail "$what: the window is $geometry, no message box"
    # With no window manager the key goes to the window under the pointer.
    xdotool mousemove --window "$id" 20 20
    xdotool key Return
    wait_program
    [[ $STATUS == "$expected" ]] || fail "$what: exit status $STATUS after the message box, expected $expected"
}

# wine_end_prefix: what is left of the prefix's Windows processes ends.
wine_end_prefix() {
    WINEPREFIX=${MORVENTIL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/morventil/wine64} \
        /usr/lib/wine/wineserver -k 2>/dev/null || true
}

# wine_finish: the test's end (trap wine_finish EXIT): its X server and
# work folder (cleanup), and what is left of the prefix's Windows processes.
wine_finish() {
    cleanup
    wine_end_prefix
}
