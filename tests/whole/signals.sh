#!/usr/bin/env bash
# An interrupt or a termination request ends the run at once with 255.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid
start_x
for signal in INT TERM; do
    start_program
    kill -s "$signal" "$PROGRAM_PID"
    wait_program
    [[ $STATUS == 255 ]] || fail "exit status $STATUS after SIG$signal, expected 255"
done
echo ok
