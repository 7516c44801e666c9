#!/usr/bin/env bash
# What the core shows for each way a player may start it, through the test
# frontend: the core's option (in each form of core options a frontend may
# take) and the keys and buttons on the start screen and during the run.
# The start screen is 720x400 and still; the picture 320x400, the gentle
# view dim in its first frames (it fades in from black), the full effect
# bright from its first. The key or button that chose a view does not end
# the run it starts; any other key or button does, Shift, Ctrl and Alt
# alone do not.
#   views.sh BUILD_DIR
source "$(dirname "$0")/../lib/common.sh"
build=$1
[[ -x $build/morventil-retro-frontend ]] || { echo "skipped: $build is not built"; exit 77; }

# What the frontend's description of runs shows: start screen, gentle, full
# or nothing (the core left before any picture); then the end: "running",
# or "ended N at run R" for exit status N.
shown() {
    awk '
        /^run [0-9]+: 720x400/ { if (!picture) { screen = 1; if ($NF == "new" && seen++) moved = 1 } }
        /^run [0-9]+: 320x400/ { picture++; if (picture <= 10 && $5 + 0 > brightest) brightest = $5 + 0 }
        /^shutdown at run/ { shutdown = $4 }
        END {
            if (picture) what = brightest < 128 ? "gentle" : "full";
            else if (screen) what = moved ? "moving-start-screen" : "start-screen";
            else what = "nothing";
            printf "%s ", what
        }' "$1"
    if grep -q '^shutdown at run' "$1"; then
        status=$(sed -n 's/.*exit status \([0-9]*\).*/\1/p' "$2" | tail -1)
        echo "ended ${status:-none} at run $(sed -n 's/^shutdown at run //p' "$1")"
    else
        echo running
    fi
}

failures=0
# option (- for none) | core options version | presses | what shows, and the end
while IFS='|' read -r view version presses expected; do
    view=$(echo $view) version=$(echo $version) expected=$(echo $expected)
    arguments=(--runs 120 --options-version "$version" --describe)
    [[ $view == - ]] || arguments+=(--view "$view")
    for press in $presses; do arguments+=(--press "$press"); done
    "$build/morventil-retro-frontend" "$build/morventil_libretro.so" "${arguments[@]}" >"$WORK/out" 2>"$WORK/log" ||
        fail "the frontend failed: $(cat "$WORK/log")"
    got=$(shown "$WORK/out" "$WORK/log")
    if [[ $got != "$expected" ]]; then
        echo "FAIL: option '$view' (options v$version), presses '$presses': $got, expected $expected" >&2
        failures=$((failures + 1))
    fi
done <<'TABLE'
-            | 2 |                                | start-screen running
-            | 1 |                                | start-screen running
-            | 0 |                                | start-screen running
start screen | 2 |                                | start-screen running
what         | 2 |                                | start-screen running
-            | 2 | 3:key:enter                    | gentle running
-            | 2 | 3:key:space                    | gentle running
-            | 2 | 3:pad:a                        | gentle running
-            | 2 | 3:pad:b                        | gentle running
-            | 2 | 3:pad:start 4:pad:start        | gentle running
-            | 2 | 3:key:f                        | full running
-            | 2 | 3:pad:x 4:pad:y 5:pad:select   | start-screen running
-            | 2 | 3:key:x 4:key:lshift 5:key:lalt | start-screen running
-            | 2 | 3:key:escape                   | start-screen ended none at run 3
gentle       | 2 |                                | gentle running
gentle       | 2 | 1:pad:start 2:pad:start        | gentle running
full         | 2 |                                | full running
full         | 1 |                                | full running
full         | 0 |                                | full running
gentle       | 0 |                                | gentle running
full         | 2 | 30:key:lshift 31:key:lctrl 32:key:capslock | full running
full         | 2 | 30:key:lshift 40:key:x         | full ended 0 at run 40
full         | 2 | 30:pad:l                       | full ended 0 at run 30
full         | 2 | 30:key:break 40:key:x          | full ended 255 at run 40
-            | 2 | 3:key:f 50:key:g               | full ended 0 at run 50
TABLE
((failures == 0)) || exit 1
echo "every way of starting the core shows what it should"
