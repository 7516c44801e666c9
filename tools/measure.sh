#!/usr/bin/env bash
# Whole-process figures of the desktop program under Xvfb: runs it RUNS times
# (default 5) for SECONDS each (default 10) through morventil-watch and prints
# the median of each figure.
#   tools/measure.sh [build/morventil] [SECONDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/morventil}
seconds=${2:-10}
runs=${3:-5}
watch=$(dirname "$program")/morventil-watch
for tool in Xvfb; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 77; }; done

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 "${SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
sleep 1

results=$(mktemp)
for _ in $(seq "$runs"); do DISPLAY=$display "$watch" "$program" "$seconds" >>"$results"; done
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf '%s runs of %s s on %s, medians:\n' "$runs" "$seconds" "${SCREEN:-1280x1024x24}"
printf '  start to window       %s ms\n' "$(cut -d' ' -f1 "$results" | median)"
printf '  window to reveal      %s ms\n' "$(cut -d' ' -f2 "$results" | median)"
printf '  CPU per wall second   %s %% (whole process, start-up included)\n' "$(cut -d' ' -f3 "$results" | median)"
printf '  CPU while animating   %s %%\n' "$(cut -d' ' -f6 "$results" | median)"
printf '  peak memory           %s KiB\n' "$(cut -d' ' -f4 "$results" | median)"
printf '  key to exit           %s ms\n' "$(cut -d' ' -f5 "$results" | median)"
rm -f "$results"
