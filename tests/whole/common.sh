# Shared by the whole-program tests: each test gets its own X server and
# cleans up after itself. Sourced with the program's path as $1.
source "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"

PROGRAM=$1
XVFB_PID=
PROGRAM_PID=

cleanup() {
    [[ -n $PROGRAM_PID ]] && kill -KILL "$PROGRAM_PID" 2>/dev/null && wait "$PROGRAM_PID" 2>/dev/null
    [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# Starts an X server of its own on a free display; sets DISPLAY. Takes the
# screen's size (default 1280x1024x24) and further options for Xvfb; what the
# server writes goes to $WORK/xvfb.log. The display number is drawn at
# random rather than taken as the lowest free one: an X server that is
# shutting down in a test running beside this one removes its lock file
# before its socket, so a new server taking the same number at that moment
# would lose its socket to the old one. The server does not reset when its
# last client leaves (-noreset): a client that connects while it resets is
# turned away, and tests connect one client after another.
start_x() {
    local size=${1:-1280x1024x24}
    shift || true
    local tries i n
    for ((tries = 0; tries < 20; tries++)); do
        n=$((200 + RANDOM % 800))
        # The number's abstract socket counts too: a chroot shares it with
        # the machine outside, and clients try it before the socket file.
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
        Xvfb ":$n" -screen 0 "$size" -nolisten tcp -noreset "$@" 2>"$WORK/xvfb.log" &
        XVFB_PID=$!
        for ((i = 0; i < 100; i++)); do
            # The server answering must be this one: a test beside this one
            # may have drawn the same number a moment earlier, and then its
            # server holds the lock file and this one gives up.
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then
                if [[ $(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null) == "$XVFB_PID" ]]; then
                    export DISPLAY=":$n"
                    return 0
                fi
                break
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    done
    fail "no X server would start: $(cat "$WORK/xvfb.log")"
}

# Ends the X server start_x started.
stop_x() {
    [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

# The colour of one pixel of the root window, as "r,g,b".
# start_wm: openbox on the display, its pid in WM_PID (ended with the work
# folder). The window manager must have finished starting before the program
# maps its window: openbox never manages a window mapped while it starts, and
# SDL waits for that window to be mapped without end. Its --startup command
# runs once it is ready.
start_wm() {
    HOME=$WORK openbox --config-file /etc/xdg/openbox/rc.xml --startup "touch $WORK/wm-ready" >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    trap 'kill "$WM_PID" 2>/dev/null; cleanup' EXIT
    local i
    for ((i = 0; i < 100; i++)); do
        [[ -e $WORK/wm-ready ]] && break
        sleep 0.1
    done
    [[ -e $WORK/wm-ready ]] || fail "openbox did not start within 10 s: $(cat "$WORK/openbox.log")"
}

root_pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# Starts the program in the background with its own session (so it has no
# controlling terminal and its console line goes to standard error), and
# waits until its window shows the picture: the outermost bar, at the left
# edge of the 4:3 picture half way down, is no longer black. With "closed",
# the program starts with descriptors 0, 1 and 2 closed. Further arguments
# are the program's.
start_program() {
    if [[ ${1:-} == closed ]]; then
        shift
        setsid "$PROGRAM" "$@" <&- >&- 2>&- &
    else
        setsid "$PROGRAM" "$@" >"$WORK/stdout" 2>"$WORK/stderr" &
    fi
    PROGRAM_PID=$!
    wait_picture
}

# "WIDTHxHEIGHT+X+Y" of the window's inside on the screen, from the X server.
geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { if (h != "") print w "x" h "+" x "+" y }'
}

# Waits until the window of the program started as PROGRAM_PID shows the
# picture, as start_program does: the outermost bar, at the left edge of the
# 4:3 picture in the window half way down, is no longer black.
wait_picture() {
    local i x y width height left colour= id=
    for ((i = 0; i < 100; i++)); do
        if id=$(xdotool search --onlyvisible --name Morventil 2>/dev/null | head -1) && [[ -n $id ]]; then
            IFS='x+' read -r width height x y <<<"$(geometry "$id")"
            if [[ -n $height ]]; then
                left=0
                ((width * 3 > height * 4)) && left=$(((width - height * 4 / 3) / 2))
                colour=$(root_pixel "$((x + left + 2))" "$((y + height / 2))")
                [[ -n $colour && $colour != 0,0,0 ]] && return 0
            fi
        fi
        kill -0 "$PROGRAM_PID" 2>/dev/null || { wait "$PROGRAM_PID"; fail "the program ended (status $?) before its picture showed: $(cat "$WORK/stderr")"; }
        sleep 0.1
    done
    local where="no window of its shown"
    [[ -n $id ]] && where="its window $id: ${width:-?}x${height:-?}+${x:-?}+${y:-?}, the pixel at the picture's left edge ${colour:-unread}"
    fail "the picture did not appear within 10 s ($where; DISPLAY $DISPLAY): $(cat "$WORK/stderr" 2>/dev/null)"
}

# Waits (at most 10 s) for the program to end; sets STATUS to its exit status.
wait_program() {
    local i
    for ((i = 0; i < 100; i++)); do
        kill -0 "$PROGRAM_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$PROGRAM_PID" 2>/dev/null && fail "the program is still running"
    STATUS=0
    wait "$PROGRAM_PID" 2>/dev/null || STATUS=$?
    PROGRAM_PID=
}

still_running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }
