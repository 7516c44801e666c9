#!/usr/bin/env bash
# Without a display the run writes the message line on the terminal (standard
# error when it has none) and ends with 1 at once; standard output stays empty.
source "$(dirname "$0")/common.sh"
need setsid timeout
unset WAYLAND_DISPLAY XDG_RUNTIME_DIR

expected="VGA Monitor and Graphics Card Required"
check() {
    local what=$1
    shift
    local status=0
    timeout 20 setsid -w "$@" "$PROGRAM" >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
    [[ $status == 1 ]] || fail "$what: exit status $status, expected 1"
    [[ -s $WORK/stdout ]] && fail "$what: wrote to standard output: $(cat "$WORK/stdout")"
    [[ $(cat "$WORK/stderr") == "$expected" ]] || fail "$what: console shows '$(cat "$WORK/stderr")'"
    [[ $(wc -l <"$WORK/stderr") == 1 ]] || fail "$what: not exactly one line"
}

(unset DISPLAY; check "DISPLAY unset" env -u DISPLAY)
# A display number no server answers on.
check "no server" env DISPLAY=":$((RANDOM % 1000 + 5000))"
echo ok
