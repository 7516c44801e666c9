#!/usr/bin/env bash
# Ctrl+Break is only recorded: the run goes on until a key, then writes "^C"
# and ends with 255.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid
start_x
start_program

xdotool key ctrl+Pause
sleep 0.5
still_running || fail "Ctrl+Break alone ended the run"

xdotool key a
wait_program
[[ $STATUS == 255 ]] || fail "exit status $STATUS after Ctrl+Break and a key, expected 255"
[[ $(cat "$WORK/stderr") == "^C" ]] || fail "console shows '$(cat "$WORK/stderr")', expected ^C"
[[ -s $WORK/stdout ]] && fail "wrote to standard output: $(cat "$WORK/stdout")"
echo ok
