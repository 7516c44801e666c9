#!/usr/bin/env bash
# Without a display the run writes the message line on the terminal (standard
# error when it has none) and ends with 1 at once; standard output stays empty.
# No display is also an X server that takes the connection and never answers
# (here a stopped one: the kernel still accepts the connection), after about
# two seconds, and SDL's drivers that draw nowhere a person can see, when
# SDL_VIDEODRIVER names them, with an X server there, and an X server whose
# pixels are a colormap's 8 bits, which no picture of the scene can be put in.
source "$(dirname "$0")/common.sh"
need setsid timeout Xvfb xdpyinfo
unset WAYLAND_DISPLAY XDG_RUNTIME_DIR SDL_VIDEODRIVER

expected="VGA Monitor and Graphics Card Required"
check() {
    local what=$1
    shift
    local status=0
    timeout 10 setsid -w "$@" "$PROGRAM" >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
    [[ $status == 1 ]] || fail "$what: exit status $status, expected 1"
    [[ -s $WORK/stdout ]] && fail "$what: wrote to standard output: $(cat "$WORK/stdout")"
    [[ $(cat "$WORK/stderr") == "$expected" ]] || fail "$what: console shows '$(cat "$WORK/stderr")'"
    [[ $(wc -l <"$WORK/stderr") == 1 ]] || fail "$what: not exactly one line"
}

check "DISPLAY unset" env -u DISPLAY
# A display number no server answers on.
check "no server" env DISPLAY=":$((RANDOM % 1000 + 5000))"

start_x
for driver in offscreen dummy; do
    check "SDL_VIDEODRIVER=$driver" env SDL_VIDEODRIVER=$driver
done
kill -STOP "$XVFB_PID"
started=$(date +%s%N)
check "a server that never answers" env
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
kill -CONT "$XVFB_PID"
((elapsed_ms < 5000)) || fail "a server that never answers: it took $elapsed_ms ms to give up"
stop_x

start_x 640x480x8
check "an 8-bit colormap's screen" env
echo ok
