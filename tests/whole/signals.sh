#!/usr/bin/env bash
# Ended from outside. An interrupt, a termination request, the window
# destroyed and the X server gone each end the run at once with 255, as
# closing the window does, and nothing is printed. A fault signal that
# another process sends is no fault of the program's: it gets the signal's
# default action, not a run-time error line.
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo xdotool setsid
ulimit -c 0

window() { xdotool search --name Morventil | head -1; }

# what ends the run | the command | exit status
cases=(
    "SIGINT|kill -s INT \$PROGRAM_PID|255"
    "SIGTERM|kill -s TERM \$PROGRAM_PID|255"
    "the window destroyed|xdotool windowclose \$(window)|255"
    "the X server killed|stop_x|255"
    "the X server ending this client|xdotool windowkill \$(window)|255"
    "SIGFPE sent|kill -s FPE \$PROGRAM_PID|$((128 + 8))"
    "SIGSEGV sent|kill -s SEGV \$PROGRAM_PID|$((128 + 11))"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what command expected <<<"$row"
    start_x
    start_program
    eval "$command"
    wait_program
    [[ $STATUS == "$expected" ]] || fail "$what: exit status $STATUS, expected $expected: $(cat "$WORK/stderr")"
    [[ -s $WORK/stdout ]] && fail "$what: wrote to standard output: $(cat "$WORK/stdout")"
    [[ -s $WORK/stderr ]] && fail "$what: wrote to the console: $(cat "$WORK/stderr")"
    stop_x
done
echo ok
