#!/usr/bin/env bash
# Peak memory (maximum resident set, from /usr/bin/time -v) of
# morventil-capture writing frames for each of several lengths of emulated
# time, as the median of several runs; with --against OTHER, another build of
# the tool beside it, interleaved, and whether the two wrote the same bytes.
#
#   measure/capture-memory.sh [--tool PATH] [--against PATH] [--runs N]
#                             [SECONDS ...]
#
# SECONDS defaults to "10 120 600"; the tool to build/morventil-capture; runs
# to 1 (a 600-second capture takes about 400 s of wall time on four cores).
set -euo pipefail
cd "$(dirname "$0")/.."

tool=build/morventil-capture
against=
runs=1
lengths=()
while (($#)); do
    case $1 in
        --tool) tool=$2; shift ;;
        --against) against=$2; shift ;;
        --runs) runs=$2; shift ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "capture-memory.sh: unknown option $1 (--help lists them)" >&2; exit 2 ;;
        *) lengths+=("$1") ;;
    esac
    shift
done
((${#lengths[@]})) || lengths=(10 120 600)
for program in "$tool" $against; do
    [[ -x $program ]] || { echo "capture-memory.sh: needs $program" >&2; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak memory in kB of one run into folder $2.
peak() {
    /usr/bin/time -v "$1" --time 13:45:30.25 --frames "$2" --seconds "$3" 2>"$work/time" >/dev/null
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time"
}

printf '%-8s %14s' seconds "$(basename "$(dirname "$tool")")"
[[ -n $against ]] && printf ' %14s %8s %s' "$(basename "$(dirname "$against")")" ratio same-bytes
printf '\n'
for seconds in "${lengths[@]}"; do
    : >"$work/a"; : >"$work/b"
    for ((run = 0; run < runs; ++run)); do
        rm -rf "$work/fa" "$work/fb"
        peak "$tool" "$work/fa" "$seconds" >>"$work/a"
        [[ -n $against ]] && peak "$against" "$work/fb" "$seconds" >>"$work/b"
    done
    a=$(median <"$work/a")
    printf '%-8s %11s kB' "$seconds" "$a"
    if [[ -n $against ]]; then
        b=$(median <"$work/b")
        same=yes
        diff -r -q "$work/fa" "$work/fb" >/dev/null || same=no
        printf ' %11s kB %8.2f %s' "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" "$same"
    fi
    printf '\n'
done
