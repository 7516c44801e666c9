#!/usr/bin/env bash
# --help and --version, as the first argument, print to standard output and
# end with 0 without touching the display: the X server sees no connection
# from the program. Any other argument is ignored: the run starts (and, with
# no display, ends with the VGA message and 1).
#   options.sh PROGRAM VERSION FLASH_FIGURE
source "$(dirname "$0")/common.sh"
need Xvfb xdpyinfo setsid timeout
VERSION=$2
FIGURE=$3
start_x 640x480x24 -audit 2

connections() { grep -c 'connected from' "$WORK/xvfb.log"; }

# run NAME EXPECTED_STATUS ARGS...: the program's status, standard output and
# standard error into $WORK/NAME.{out,err}; and no connection to the X server
# from it (xdpyinfo's, made after it ended, is the only new one).
run() {
    local name=$1 expected=$2
    shift 2
    local before status=0 pid
    before=$(connections)
    timeout 20 "$PROGRAM" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
    pid=$!
    wait "$pid" || status=$?
    [[ $status == "$expected" ]] || fail "$name: exit status $status, expected $expected: $(cat "$WORK/$name.err")"
    xdpyinfo >/dev/null || fail "$name: the X server does not answer"
    sleep 0.2
    [[ $(connections) == $((before + 1)) ]] || fail "$name: the program connected to the X server: $(tail -3 "$WORK/xvfb.log")"
}

run version 0 --version
[[ $(cat "$WORK/version.out") == "morventil $VERSION" ]] || fail "--version printed '$(cat "$WORK/version.out")'"
[[ -s $WORK/version.err ]] && fail "--version wrote to standard error: $(cat "$WORK/version.err")"

for args in "--help" "--help more words"; do
    # shellcheck disable=SC2086
    run help 0 $args
    [[ -s $WORK/help.err ]] && fail "$args wrote to standard error: $(cat "$WORK/help.err")"
    out=$(cat "$WORK/help.out")
    for part in "Usage: morventil" "Alt+Enter, F11" "Ctrl+Break" "Exit status:" "255" "WARNING" "$FIGURE"; do
        [[ $out == *"$part"* ]] || fail "$args: the help text lacks '$part'"
    done
    (($(wc -L <"$WORK/help.out") <= 79)) || fail "$args: a line of the help is wider than 79 columns"
done

# Standard output that cannot be written to is an error, not a silent 0.
if [[ -w /dev/full ]]; then
    status=0
    "$PROGRAM" --help >/dev/full 2>"$WORK/full.err" || status=$?
    [[ $status == 1 ]] || fail "--help into a full disk: exit status $status, expected 1"
    [[ $(wc -l <"$WORK/full.err") == 1 ]] || fail "--help into a full disk: '$(cat "$WORK/full.err")'"
fi

# Everything else is ignored: with no display the run starts and says so.
expected="VGA Monitor and Graphics Card Required"
for args in "-h" "--Help" "--help=yes" "--versions" "-" "play --help" "x --version"; do
    status=0
    # shellcheck disable=SC2086
    timeout 20 setsid -w env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM" $args >"$WORK/other.out" 2>"$WORK/other.err" || status=$?
    [[ $status == 1 ]] || fail "'$args': exit status $status, expected the run's 1 with no display"
    [[ $(cat "$WORK/other.err") == "$expected" ]] || fail "'$args': console shows '$(cat "$WORK/other.err")'"
    [[ -s $WORK/other.out ]] && fail "'$args': wrote to standard output: $(cat "$WORK/other.out")"
done
echo ok
