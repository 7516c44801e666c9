#!/usr/bin/env bash
# tools/run in a copy of the tree whose installer, cmake and program are
# stand-ins: the program is started on the start screen, with the arguments
# given to tools/run passed on in order.
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/lib/common.sh"

mkdir -p "$WORK/tree/tools" "$WORK/tree/build" "$WORK/bin"
cp "$root/tools/run" "$WORK/tree/tools/run"
printf '#!/bin/sh\nexit 0\n' >"$WORK/tree/tools/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$WORK/bin/cmake"
# The stand-in program writes each argument it was given on a line.
printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >"%s/args"\n' "$WORK" >"$WORK/tree/build/morventil"
chmod +x "$WORK/tree/tools/install-deps.sh" "$WORK/bin/cmake" "$WORK/tree/build/morventil"

# case EXPECTED ARGS...: EXPECTED is the program's arguments, one a line.
case_() {
    local expected=$1
    shift
    rm -f "$WORK/args"
    PATH="$WORK/bin:$PATH" "$WORK/tree/tools/run" "$@" >/dev/null || fail "tools/run $*: exit $?"
    [[ $(cat "$WORK/args") == "$expected" ]] ||
        fail "tools/run $*: the program got '$(tr '\n' ' ' <"$WORK/args")', expected '$(tr '\n' ' ' <<<"$expected")'"
}

case_ $'--start-screen'
case_ $'--start-screen\n--gentle' --gentle
case_ $'--start-screen\n--help\nsome word' --help 'some word'
echo "tools/run: every case passed"
