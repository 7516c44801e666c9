#!/usr/bin/env bash
# A keystroke ends the run with 0 and closes the window; Shift alone does not.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid
start_x
start_program

xdotool key shift
sleep 0.5
still_running || fail "Shift alone ended the run"

xdotool key a
wait_program
[[ $STATUS == 0 ]] || fail "exit status $STATUS after a key, expected 0"
xdotool search --name Morventil >/dev/null 2>&1 && fail "the window is still there"
[[ -s $WORK/stdout ]] && fail "wrote to standard output: $(cat "$WORK/stdout")"
[[ -s $WORK/stderr ]] && fail "wrote to the console: $(cat "$WORK/stderr")"
echo ok
