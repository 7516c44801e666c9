#!/usr/bin/env bash
# Ctrl+Break is only recorded: the run goes on until a key, then writes "^C"
# and ends with 255. Started with descriptors 0, 1 and 2 closed, the program
# has /dev/null on each of them, so nothing it opens later (the display's
# connection) takes one of their numbers and gets the console line.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid
start_x

for descriptors in open closed; do
    start_program "$descriptors"
    if [[ $descriptors == closed ]]; then
        for fd in 0 1 2; do
            target=$(readlink "/proc/$PROGRAM_PID/fd/$fd")
            [[ $target == /dev/null ]] || fail "started with $fd closed, it has $target on $fd"
        done
    fi

    xdotool key ctrl+Pause
    sleep 0.5
    still_running || fail "descriptors $descriptors: Ctrl+Break alone ended the run"

    xdotool key a
    wait_program
    [[ $STATUS == 255 ]] || fail "descriptors $descriptors: exit status $STATUS after Ctrl+Break and a key, expected 255"
    [[ $descriptors == closed ]] && continue
    [[ $(cat "$WORK/stderr") == "^C" ]] || fail "console shows '$(cat "$WORK/stderr")', expected ^C"
    [[ -s $WORK/stdout ]] && fail "wrote to standard output: $(cat "$WORK/stdout")"
done
echo ok
