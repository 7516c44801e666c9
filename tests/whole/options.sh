#!/usr/bin/env bash
# --help and --version (-h, -V) print to standard output and end with 0, and
# an unknown option gets one line on standard error and 2, all without
# touching the display: the X server sees no connection from the program, so
# no window can have been mapped. An option mistyped gets a line naming the
# option meant and 2; other words are ignored: the run starts (and, with no
# display, ends with the VGA message and 1).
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

for args in "--version" "-V" "words --version"; do
    # shellcheck disable=SC2086
    run version 0 $args
    [[ $(cat "$WORK/version.out") == "morventil $VERSION"$'\n'"$MORVENTIL_LICENCE" ]] ||
        fail "$args printed '$(cat "$WORK/version.out")'"
    [[ -s $WORK/version.err ]] && fail "$args wrote to standard error: $(cat "$WORK/version.err")"
done

for args in "--help" "-h" "--help more words" "--gentle --help" "--help --version"; do
    # shellcheck disable=SC2086
    run help 0 $args
    [[ -s $WORK/help.err ]] && fail "$args wrote to standard error: $(cat "$WORK/help.err")"
    out=$(cat "$WORK/help.out")
    for part in "Usage: morventil" "Alt+Enter, F11" "Ctrl+Break (Ctrl+Pause)" "Exit status:" "255" "WARNING" "$FIGURE" \
        "--gentle" "--start-screen"; do
        [[ $out == *"$part"* ]] || fail "$args: the help text lacks '$part'"
    done
    (($(wc -L <"$WORK/help.out") <= 79)) || fail "$args: a line of the help is wider than 79 columns"
done
# Each line of the key list, to the blank line after it, is indented.
keys=$(sed -n '/^Keys:$/,/^$/p' "$WORK/help.out" | sed '1d;$d')
[[ -n $keys ]] || fail "the help has no key list"
unindented=$(grep -v '^  ' <<<"$keys" || true)
[[ -z $unindented ]] || fail "a line under Keys: is not indented: $unindented"

# Standard output that cannot be written to is an error, not a silent 0.
if [[ -w /dev/full ]]; then
    status=0
    "$PROGRAM" --help >/dev/full 2>"$WORK/full.err" || status=$?
    [[ $status == 1 ]] || fail "--help into a full disk: exit status $status, expected 1"
    [[ $(wc -l <"$WORK/full.err") == 1 ]] || fail "--help into a full disk: '$(cat "$WORK/full.err")'"
fi

# An unknown option: one line naming it, status 2, nothing on standard
# output and no connection to the display. It outweighs --help.
for args in "--hlep" "--usage" "--help=yes" "--versions" "-" "-x" "play -q" "--gentle --fast" "--help --hlep"; do
    # shellcheck disable=SC2086
    run unknown 2 $args
    [[ -s $WORK/unknown.out ]] && fail "'$args': wrote to standard output: $(cat "$WORK/unknown.out")"
    bad=$(printf '%s\n' $args | grep -v -x -e --help -e --gentle -e play | head -1)
    [[ $(cat "$WORK/unknown.err") == "morventil: unknown option '$bad' (try 'morventil --help')" ]] ||
        fail "'$args': standard error says '$(cat "$WORK/unknown.err")'"
done

# An option mistyped would start the full effect for someone who asked for
# something else: its name without its dashes, in another case, with one
# dash, or after the en or em dash (UTF-8) a word processor makes of "--"
# and "-". One line naming the option meant and 2, nothing started.
en=$'\xe2\x80\x93' em=$'\xe2\x80\x94'
for row in help:--help version:--version gentle:--gentle start-screen:--start-screen Gentle:--gentle \
    GENTLE:--gentle --Gentle:--gentle --GENTLE:--gentle -gentle:--gentle "${en}gentle:--gentle" \
    "${em}gentle:--gentle" "${en}${en}gentle:--gentle" "-${en}gentle:--gentle" "${en}help:--help" \
    "${em}start-screen:--start-screen" "${en}h:-h" "${em}V:-V" "${en}Gentle:--gentle"; do
    word=${row%:*} meant=${row##*:}
    status=0
    timeout 20 setsid -w env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM" play "$word" --gentle >"$WORK/word.out" 2>"$WORK/word.err" ||
        status=$?
    [[ $status == 2 ]] || fail "'$word': exit status $status, expected 2"
    [[ $(cat "$WORK/word.err") == "morventil: '$word' is no option; did you mean '$meant'? (try 'morventil --help')" ]] ||
        fail "'$word': '$(cat "$WORK/word.err")'"
done
# A word after an en dash that names no option is an unknown option.
run dash 2 "${en}fast"
[[ $(cat "$WORK/dash.err") == "morventil: unknown option '${en}fast' (try 'morventil --help')" ]] ||
    fail "'${en}fast': standard error says '$(cat "$WORK/dash.err")'"

# Other words that do not begin with '-' are ignored, and so is all after '--':
# with no display the run starts and says so.
expected="VGA Monitor and Graphics Card Required"
for args in "play" "x y z" "-- --hlep" "-- gentle" "-- ${en}gentle" "--gentle" "--start-screen" "/gentle"; do
    status=0
    # shellcheck disable=SC2086
    timeout 20 setsid -w env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM" $args >"$WORK/other.out" 2>"$WORK/other.err" || status=$?
    [[ $status == 1 ]] || fail "'$args': exit status $status, expected the run's 1 with no display"
    [[ $(cat "$WORK/other.err") == "$expected" ]] || fail "'$args': console shows '$(cat "$WORK/other.err")'"
    [[ -s $WORK/other.out ]] && fail "'$args': wrote to standard output: $(cat "$WORK/other.out")"
done
echo ok
