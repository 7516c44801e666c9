#!/usr/bin/env bash
# Each built core exports the libretro entry points and nothing else: the
# Linux ones (x86-64, aarch64) by their dynamic symbol tables, the Windows
# one by its export table. A core not built here is skipped; none built
# skips the test.
#   exports.sh ENTRY_POINTS CORE...
# ENTRY_POINTS: the names, separated by semicolons (CMake's list).
source "$(dirname "$0")/../lib/common.sh"
tr ';' '\n' <<<"$1" | sort >"$WORK/expected"
shift
checked=0
for core in "$@"; do
    [[ -f $core ]] || continue
    case $core in
        *.dll)
            need objdump
            # The export table's names, after its "[Ordinal/Name Pointer] Table".
            objdump -p "$core" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
                sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort >"$WORK/exported"
            ;;
        *)
            need nm
            nm -D --defined-only "$core" | awk '{ print $NF }' | sort >"$WORK/exported"
            ;;
    esac
    diff "$WORK/expected" "$WORK/exported" >"$WORK/diff" ||
        fail "$core exports other symbols than the entry points (< missing, > extra): $(cat "$WORK/diff")"
    echo "$core: the $(wc -l <"$WORK/expected") entry points, nothing else"
    checked=$((checked + 1))
done
((checked > 0)) || { echo "skipped: no core built"; exit 77; }
