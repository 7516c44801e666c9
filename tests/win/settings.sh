#!/usr/bin/env bash
# The screensaver's setting under Wine, on an X server of its own:
#   - with nothing stored, /s shows the gentle view: between two looks at
#     the screen its colours drift where the full effect's jump;
#   - /c's checkbox, unticked and saved with OK, stores GentleView 0 in
#     HKEY_CURRENT_USER\Software\Morventil, and /s then shows the full effect;
#   - Esc closes the dialog with 0 and stores nothing, even with the box
#     ticked again; with no option (Explorer's "Configure") the same dialog;
#   - ticked again and saved, it stores 1, and /s is gentle again;
#   - a GentleView of another type (the string "0") is the gentle view.
#   settings.sh morventil.scr
scr=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../whole/common.sh" "$scr"
need Xvfb xdpyinfo xdotool setsid import compare
source "$here/common.sh"
key='HKCU\Software\Morventil'
forget() { "$wine_sh" reg delete "$key" /f >/dev/null 2>&1 || true; }
finish() {
    cleanup
    forget
    WINEPREFIX=${MORVENTIL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/morventil/wine64} \
        /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap finish EXIT
wine_wrapper "$scr" "$WORK/scr"
printf '#!/bin/sh\nexec "%s" /s\n' "$WORK/scr" >"$WORK/show"
chmod +x "$WORK/show"

# GentleView as stored: 0x0, 0x1, or nothing.
stored() { "$wine_sh" reg query "$key" /v GentleView 2>/dev/null | tr -d '\r' | awk '$1 == "GentleView" { print $3 }'; }

# The most, over three pairs of looks at the screen taken one after the
# other, of the mean change of a component between the two (0 to 1): below
# 0.05 in the gentle view, above 0.3 in the full effect.
drift() {
    local k d most=0
    for ((k = 0; k < 3; k++)); do
        import -window root "$WORK/a.png"
        import -window root "$WORK/b.png"
        d=$(compare -metric MAE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
        [[ -n $d ]] || fail "compare gave no figure"
        most=$(awk -v a="$most" -v b="$d" 'BEGIN { print (b > a) ? b : a }')
    done
    echo "$most"
}

# show gentle|full: /s runs, and shows the view named.
show() {
    PROGRAM=$WORK/show
    xdotool mousemove 300 300
    start_program
    # Past the gentle view's fade from black.
    sleep 3
    local moved
    moved=$(drift)
    if [[ $1 == gentle ]]; then
        awk -v m="$moved" 'BEGIN { exit !(m < 0.12) }' || fail "/s, $2: the colours jump by $moved, as the full effect's do"
    else
        awk -v m="$moved" 'BEGIN { exit !(m > 0.18) }' || fail "/s, $2: the colours drift by $moved, as the gentle view's do"
    fi
    xdotool key a
    wait_program
    [[ $STATUS == 0 ]] || fail "/s, $2: exit status $STATUS after a key, expected 0"
}

# settings OPTION KEYS...: the saver with OPTION (none where it is empty),
# the keys given to its dialog; it ends with 0.
settings() {
    local option=$1
    shift
    # shellcheck disable=SC2086
    setsid "$WORK/scr" $option >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    local i id=
    for ((i = 0; i < 100; i++)); do
        id=$(xdotool search --onlyvisible --name '^Morventil settings$' 2>/dev/null | head -1) && [[ -n $id ]] && break
        still_running || fail "${option:-no option}: it ended with no dialog: $(cat "$WORK/stderr")"
        sleep 0.1
    done
    [[ -n $id ]] || fail "${option:-no option}: no dialog within 10 s"
    # With no window manager the keys go to the window under the pointer.
    xdotool mousemove --window "$id" 20 20
    xdotool key "$@"
    wait_program
    [[ $STATUS == 0 ]] || fail "${option:-no option}, keys $*: exit status $STATUS, expected 0"
}

start_x 640x480x24
forget
show gentle "nothing stored"
# The box starts ticked, as nothing stored is the gentle view: Space unticks it.
settings /c space Return
[[ $(stored) == 0x0 ]] || fail "/c unticked and OK: GentleView is '$(stored)', expected 0x0"
show full "unticked"
settings /c space Escape
[[ $(stored) == 0x0 ]] || fail "/c ticked and Esc: GentleView is '$(stored)', expected it unchanged, 0x0"
# With no option (Explorer's "Configure"), the same dialog.
settings "" space Escape
[[ $(stored) == 0x0 ]] || fail "no option, ticked and Esc: GentleView is '$(stored)', expected it unchanged, 0x0"
settings /c space Return
[[ $(stored) == 0x1 ]] || fail "/c ticked and OK: GentleView is '$(stored)', expected 0x1"
show gentle "ticked again"
# A value of another type than the dialog stores is no choice of the full
# effect.
"$wine_sh" reg add "$key" /v GentleView /t REG_SZ /d 0 /f >/dev/null || fail "reg add failed"
show gentle "GentleView the string 0"
echo ok
