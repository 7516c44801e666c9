#!/usr/bin/env bash
# What the stack check costs the DOS program: builds the `dos` preset (the
# check on) and the same with MORVENTIL_DOS_STACK_CHECK=OFF (build-dos-nocheck),
# prints both sizes of MORVENTL.COM, then runs SWEEPS.COM of each build
# RUNS times in DOSBox on a fixed emulated CPU (CYCLES instructions a
# millisecond, 10000 by default, about a 386DX at 33 MHz) and prints the
# median sweeps a second of each and their ratio.
#
#   measure/dos-sweep-rate.sh [RUNS] [CYCLES]
#
# Needs dosbox. A benchmark, not a test: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
cycles=${2:-10000}
source "$root/tools/dos/dosbox.sh"
command -v dosbox >/dev/null || { echo "dos-sweep-rate: dosbox is not installed" >&2; exit 1; }
cd "$root"
cmake --preset dos >/dev/null && cmake --build --preset dos >/dev/null
cmake --preset dos -B build-dos-nocheck -DMORVENTIL_DOS_STACK_CHECK=OFF >/dev/null
cmake --build build-dos-nocheck >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# rate <build dir>: the median of RUNS runs, in sweeps a second.
rate() {
    local build=$1 counts=() i
    for ((i = 0; i < runs; i++)); do
        dosbox_com -c "fixed $cycles" -k normal -t 120 "$build/measure/dos/SWEEPS.COM" "$work/count" ||
            { echo "dos-sweep-rate: no count from $build" >&2; exit 1; }
        counts+=("$(cat "$work/count")")
    done
    # 182 ticks of the BIOS clock are 10.0 s.
    printf '%s\n' "${counts[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f\n", a[int((NR + 1) / 2)] / 10.0 }'
}

with=$(rate build-dos)
without=$(rate build-dos-nocheck)
echo "MORVENTL.COM: $(stat -c %s build-dos/MORVENTL.COM) bytes with the stack check, $(stat -c %s build-dos-nocheck/MORVENTL.COM) without"
echo "sweeps a second (median of $runs, cycles=fixed $cycles): $with with the check, $without without"
awk -v a="$with" -v b="$without" 'BEGIN { printf "with / without: %.3f\n", a / b }'
