#!/usr/bin/env bash
# The capture tool's video, timed from the outside: emulated seconds per wall
# second (above 1 is faster than real time) and bytes a minute, for the
# default 60 frames a second at 1280x960, VP9 and H.264, the full effect and
# the gentle view, the whole process held to four processors (taskset).
# The median of RUNS runs (default 3) of SECONDS emulated seconds (default 20).
# On a machine others share, the wall time follows their load; the processor
# time a second of video costs (user and system, all threads) does not, and
# bounds what four idle processors could do.
#
#   measure/video-speed.sh [BUILD] [SECONDS] [RUNS]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
runs=${3:-3}
capture=$build/morventil-capture
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Four of the processors this process may use.
cpus=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
       awk -F- '{ for (i = $1; i <= ($2 == "" ? $1 : $2); ++i) print i }' | head -4 | paste -sd,)

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf 'on processors %s, %s s emulated, median of %s runs\n' "$cpus" "$seconds" "$runs"
printf '%-6s %-6s %10s %14s %12s\n' view codec speed cpu-s/s bytes/min
for view in full gentle; do
  for ext in webm mp4; do
    ratios=() cpu=()
    for ((run = 0; run < runs; ++run)); do
      /usr/bin/time -f '%e %U %S' -o "$work/time" taskset -c "$cpus" "$capture" --time 13:45:30.25 \
        --seconds "$seconds" --video "$work/v.$ext" $([[ $view == gentle ]] && echo --gentle)
      read -r wall user system <"$work/time"
      ratios+=("$(awk -v s="$seconds" -v w="$wall" 'BEGIN { printf "%.2f", s / w }')")
      cpu+=("$(awk -v s="$seconds" -v u="$user" -v y="$system" 'BEGIN { printf "%.2f", (u + y) / s }')")
    done
    bytes=$(stat -c %s "$work/v.$ext")
    printf '%-6s %-6s %9sx %14s %12d\n' "$view" "$([[ $ext == webm ]] && echo vp9 || echo h264)" \
      "$(median "${ratios[@]}")" "$(median "${cpu[@]}")" \
      "$(awk -v b="$bytes" -v s="$seconds" 'BEGIN { printf "%d", b * 60 / s }')"
  done
done
