#!/usr/bin/env bash
# Whole-process figures of the desktop program under Xvfb, each run through
# morventil-watch (start to window, window to picture, CPU of the program and
# of the X server while animating, wake-ups, peak memory, key to exit), as
# medians over several runs. The machine is shared and noisy: runs that are
# compared with each other are interleaved, one of each in turn.
#
#   measure/measure.sh [OPTIONS] [PROGRAM [SECONDS [RUNS]]]
#
#   (no mode)   the program's figures on one screen (--screen); with
#               --against OTHER, another build's beside them, interleaved
#   --routes    each way of presenting (MORVENTIL_PRESENTER) at each size
#   --bench     morventil-bench beside PROGRAM on an Xvfb of 3840x2160 (the
#               arguments after -- go to it)
#   --compare   the program against DOSBox running the DOS build
#               (build-dos/MORVENTL.COM) at each size, under the same X server,
#               and the ratio of the whole costs (program and server together)
#   --wine      the Windows build (build-win/morventil.exe) under Wine against
#               the floor program (build-win/morventil-floor.exe) at each
#               size, interleaved: the program, wineserver and the X server,
#               and the ratio of the sums (the watch is build/'s)
#   --screen WxH     the screen of the plain mode (default 1280x1024)
#   --sizes "WxH …"  the screens of --routes and --compare (WxHxDEPTH for
#                    another depth than 24 bits)
#   --seconds S      each run (default 10), --runs N (default 5)
#
# PROGRAM defaults to build/morventil. The X server is started here, so its
# CPU is that of the Xvfb process this script started.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=plain
screen=1280x1024
sizes=
seconds=10
runs=5
routes="server picture surface renderer"
positional=()
bench_args=()
against=
while (($#)); do
    case $1 in
        --routes) mode=routes ;;
        --compare) mode=compare ;;
        --wine) mode=wine ;;
        --bench) mode=bench ;;
        --) shift; bench_args=("$@"); break ;;
        --screen) screen=$2; shift ;;
        --against) against=$2; shift ;;
        --sizes) sizes=$2; shift ;;
        --seconds) seconds=$2; shift ;;
        --runs) runs=$2; shift ;;
        --presenters) routes=$2; shift ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "measure.sh: unknown option $1 (--help lists them)" >&2; exit 2 ;;
        *) positional+=("$1") ;;
    esac
    shift
done
if [[ $mode == wine ]]; then
    program=${positional[0]:-build-win/morventil.exe}
    watch=build/morventil-watch
else
    program=${positional[0]:-build/morventil}
    watch=$(dirname "$program")/morventil-watch
fi
seconds=${positional[1]:-$seconds}
runs=${positional[2]:-$runs}
for tool in Xvfb "$watch" "$program"; do
    command -v "$tool" >/dev/null || { echo "measure.sh: needs $tool" >&2; exit 77; }
done

work=$(mktemp -d)
xvfb=
stop_x() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    xvfb=
    return 0
}
trap '[[ -n $also ]] && kill "$also" 2>/dev/null; stop_x; rm -rf "$work"' EXIT

# Starts Xvfb with a screen of $1 (WxH, 24 bits; or WxHxDEPTH) on a free
# display; sets DISPLAY and xvfb.
start_x() {
    local n i
    for ((i = 0; i < 20; i++)); do
        n=$((100 + RANDOM % 800))
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] ||
            grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null || break
    done
    # No reset when the last client leaves: a run starting then would be turned away.
    local screen=$1
    [[ $screen == *x*x* ]] || screen+=x24
    Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:$n
    for ((i = 0; i < 100; i++)); do
        [[ -e /tmp/.X11-unix/X$n ]] && return 0
        sleep 0.05
    done
    echo "measure.sh: Xvfb would not start on :$n" >&2
    exit 1
}

# One run; appends the watch's line to the file $1 (touched even when the
# run fails, which is left out with a warning). The rest is the command.
# With $also set, that process's CPU is the line's ninth figure.
also=
run() {
    local into=$1 line
    shift
    touch "$into"
    grep -qF "$into	" "$work/sets" 2>/dev/null || printf '%s\t%s\n' "$into" "$*" >>"$work/sets"
    if line=$("$watch" --server "$xvfb" ${also:+--also "$also"} "$seconds" "$@"); then
        echo "$line" >>"$into"
    else
        echo "measure.sh: a run of $* did not end cleanly, left out: $line" >&2
    fi
}

# The median of field $2 of the file $1.
median() {
    cut -d' ' -f"$2" "$1" | sort -n |
        awk '{v[NR] = $1} END {if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
# The median of the sum of fields 6 (program), 7 (server) and 9 (wineserver,
# where measured), the whole cost.
median_sum() {
    awk '{print $6 + $7 + (NF >= 9 ? $9 : 0)}' "$1" | sort -n |
        awk '{v[NR] = $1} END {if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

case $mode in
bench)
    start_x 3840x2160
    "$(dirname "$program")/morventil-bench" "${bench_args[@]}"
    ;;
plain)
    start_x "$screen"
    for ((i = 0; i < runs; i++)); do
        run "$work/runs" "$program"
        [[ -n $against ]] && run "$work/against" "$against"
    done
    columns=("$work/runs")
    [[ -n $against ]] && columns+=("$work/against")
    figure() {  # figure NAME FIELD UNIT
        printf '  %-26s' "$1"
        for f in "${columns[@]}"; do printf ' %12s' "$(median "$f" "$2") $3"; done
        printf '\n'
    }
    printf '%s runs of %s s on Xvfb %sx24, medians' "$runs" "$seconds" "$screen"
    [[ -n $against ]] && printf ' (%s, then %s, interleaved)' "$program" "$against"
    printf ':\n'
    figure "start to window" 1 ms
    figure "window to picture" 2 ms
    figure "CPU while animating" 6 %
    figure "its X server meanwhile" 7 %
    printf '  %-26s' "both together"
    for f in "${columns[@]}"; do printf ' %12s' "$(median_sum "$f") %"; done
    printf '\n'
    figure "CPU per wall second" 3 %
    figure "wake-ups while animating" 8 /s
    figure "peak memory" 4 KiB
    figure "key to exit" 5 ms
    ;;
routes)
    sizes=${sizes:-640x480 1280x960 1920x1080 2560x1440 3840x2160}
    printf 'Each way of presenting, %s interleaved runs of %s s each, medians (CPU while animating, one core = 100 %%):\n' \
        "$runs" "$seconds"
    printf '| screen | route | program | X server | together | wake-ups/s | peak memory |\n|---|---|---|---|---|---|---|\n'
    for size in $sizes; do
        start_x "$size"
        for ((i = 0; i < runs; i++)); do
            for route in $routes; do MORVENTIL_PRESENTER=$route run "$work/$size-$route" "$program"; done
        done
        stop_x
        for route in $routes; do
            f=$work/$size-$route
            printf '| %s | %s | %s %% | %s %% | %s %% | %s | %s MiB |\n' "$size" "$route" "$(median "$f" 6)" \
                "$(median "$f" 7)" "$(median_sum "$f")" "$(median "$f" 8)" \
                "$(awk '{print $4}' "$f" | sort -n | awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)] / 1024}')"
        done
    done
    ;;
compare)
    sizes=${sizes:-1280x960 1920x1080 3840x2160}
    command -v dosbox >/dev/null || { echo "measure.sh: needs dosbox" >&2; exit 77; }
    com=${MORVENTIL_COM:-build-dos/MORVENTL.COM}
    [[ -f $com ]] || { echo "measure.sh: no $com (cmake --preset dos && cmake --build --preset dos)" >&2; exit 77; }
    mkdir -p "$work/c" "$work/home"
    cp "$com" "$work/c/MORVENTL.COM"
    cat >"$work/dosbox.conf" <<EOF
[sdl]
fullscreen=true
fullresolution=desktop
output=surface
[dosbox]
machine=vgaonly
[cpu]
cycles=auto
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[autoexec]
mount c "$work/c"
c:
MORVENTL.COM
exit
EOF
    printf 'The program against DOSBox 0.74 (machine=vgaonly, fullscreen, output=surface, cycles=auto) under the\n'
    printf 'same Xvfb, %s interleaved runs of %s s each, medians (CPU while animating, one core = 100 %%):\n' "$runs" "$seconds"
    printf '| screen | program | its X server | sum | DOSBox | its X server | sum | ratio of sums |\n|---|---|---|---|---|---|---|---|\n'
    for size in $sizes; do
        start_x "$size"
        for ((i = 0; i < runs; i++)); do
            run "$work/$size-program" "$program"
            HOME=$work/home SDL_AUDIODRIVER=dummy run "$work/$size-dosbox" dosbox -conf "$work/dosbox.conf" -noconsole
        done
        stop_x
        p=$(median_sum "$work/$size-program")
        d=$(median_sum "$work/$size-dosbox")
        printf '| %s | %s %% | %s %% | %s %% | %s %% | %s %% | %s %% | %s |\n' "$size" \
            "$(median "$work/$size-program" 6)" "$(median "$work/$size-program" 7)" "$p" \
            "$(median "$work/$size-dosbox" 6)" "$(median "$work/$size-dosbox" 7)" "$d" \
            "$(awk -v p="$p" -v d="$d" 'BEGIN {printf "%.2f", (d > 0 ? p / d : 0)}')"
    done
    ;;
wine)
    sizes=${sizes:-1280x960 1920x1080}
    floor=${MORVENTIL_FLOOR:-$(dirname "$program")/morventil-floor.exe}
    [[ -f $floor ]] || { echo "measure.sh: no $floor (cmake --build --preset win)" >&2; exit 77; }
    wine_sh=$PWD/tools/win/wine.sh
    "$wine_sh" --version >/dev/null 2>&1 || exit 77
    # A prefix of the measurements' own, so that the tests' wineserver is
    # not this one; made once.
    export MORVENTIL_WINEPREFIX=${MORVENTIL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/morventil/wine64-measure}
    DISPLAY= "$wine_sh" cmd /c exit 0 >/dev/null 2>&1 || true
    wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    printf 'The Windows build under Wine (%s) against the floor program (%s), Xvfb, %s interleaved runs of %s s\n' \
        "$program" "$floor" "$runs" "$seconds"
    printf 'each, medians (CPU while animating, one core = 100 %%; wineserver kept running across the runs):\n'
    printf '| screen | program | wineserver | X server | sum | floor | wineserver | X server | sum | ratio of sums |\n'
    printf '|---|---|---|---|---|---|---|---|---|---|\n'
    for size in $sizes; do
        start_x "$size"
        # The prefix's server, started here and kept for the runs, so that
        # its CPU is that of one process this script knows.
        WINEPREFIX=$MORVENTIL_WINEPREFIX "$wineserver" -k 2>/dev/null || true
        WINEPREFIX=$MORVENTIL_WINEPREFIX "$wineserver" -f -p &
        also=$!
        for ((i = 0; i < runs; i++)); do
            run "$work/$size-program" "$wine_sh" "$program"
            run "$work/$size-floor" "$wine_sh" "$floor"
        done
        WINEPREFIX=$MORVENTIL_WINEPREFIX "$wineserver" -k 2>/dev/null || true
        wait "$also" 2>/dev/null || true
        also=
        stop_x
        p=$(median_sum "$work/$size-program")
        f=$(median_sum "$work/$size-floor")
        printf '| %s | %s %% | %s %% | %s %% | %s %% | %s %% | %s %% | %s %% | %s %% | %s |\n' "$size" \
            "$(median "$work/$size-program" 6)" "$(median "$work/$size-program" 9)" "$(median "$work/$size-program" 7)" "$p" \
            "$(median "$work/$size-floor" 6)" "$(median "$work/$size-floor" 9)" "$(median "$work/$size-floor" 7)" "$f" \
            "$(awk -v p="$p" -v f="$f" 'BEGIN {printf "%.2f", (f > 0 ? p / f : 0)}')"
    done
    ;;
esac

# A figure with no run behind it is no figure: say so, and fail.
if [[ -f $work/sets ]]; then
    while IFS=$'\t' read -r set what; do
        [[ -s $set ]] && continue
        echo "measure.sh: no run of $what (${set##*/}) ended cleanly; its figures above are empty" >&2
        exit 1
    done <"$work/sets"
fi
