#!/usr/bin/env bash
# The core's frames against the capture tool's, pixel for pixel: for the same
# time of day and the same key, in the full effect and the gentle view. The
# capture tool runs with the key found after a number of sweeps and writes
# its frames, the last of them the one the key ended; the test frontend
# presses a key just before that frame, so the run must end there, having
# handed every frame before it, each equal to the capture tool's.
#   frames.sh BUILD_DIR CAPTURE COMPARE [EMULATOR...]
# BUILD_DIR holds the core and the test frontend (build-libretro,
# build-libretro-arm64); EMULATOR runs them (qemu-aarch64 -L ...).
source "$(dirname "$0")/../lib/common.sh"
build=$1 capture=$2 compare=$3
shift 3
emulator=("$@")
if ((${#emulator[@]})); then
    need "${emulator[0]}"
    [[ -d /usr/aarch64-linux-gnu/lib ]] || { echo "skipped: no aarch64 libraries (g++-aarch64-linux-gnu)"; exit 77; }
fi
[[ -x $build/morventil-retro-frontend ]] || { echo "skipped: $build is not built"; exit 77; }
time=13:45:30.25

# view, the capture tool's option for it (- for none), sweeps: each run a
# few seconds of the beam.
while read -r view option sweeps; do
    dir=$WORK/$view
    mkdir -p "$dir"
    options=(--time "$time" --sweeps "$sweeps")
    [[ $option == - ]] && option= || options+=("$option")
    XDG_STATE_HOME=$WORK/state "$capture" "${options[@]}" --frames "$dir/capture" \
        --seconds 600 2>"$dir/capture.log" || fail "$view: the capture tool failed: $(cat "$dir/capture.log")"
    frames=$(find "$dir/capture" -name 'frame-*.png' | wc -l)
    ((frames > 10)) || fail "$view: the capture tool wrote only $frames frames"
    MORVENTIL_LIBRETRO_TIME=$time "${emulator[@]}" "$build/morventil-retro-frontend" "$build/morventil_libretro.so" \
        --view "$view" --runs $((frames + 20)) --press "$frames:key:x" --frames "$dir/core.raw" \
        >"$dir/frontend.out" 2>"$dir/frontend.log" || fail "$view: $(cat "$dir/frontend.log")"
    grep -qx "shutdown at run $frames" "$dir/frontend.out" ||
        fail "$view: the key before frame $frames should have ended the run there: $(cat "$dir/frontend.out")"
    grep -q 'a key ended the run (exit status 0)' "$dir/frontend.log" ||
        fail "$view: the end is not in the log: $(cat "$dir/frontend.log")"
    "$compare" "$dir/core.raw" "$dir/capture" $((frames - 1)) $option || fail "$view: the frames differ"
    echo "$view: the core's $((frames - 1)) frames equal the capture tool's, and the key ended the run at the next"
done <<'TABLE'
full - 600
gentle --gentle 24
TABLE
