#!/usr/bin/env bash
# How the video's quality and size go with its CRF, the figures the capture
# tool's defaults were chosen by (docs/tools.md): for each codec and CRF, the
# bytes a minute and how far five decoded frames are from the same frames of
# a lossless encoding of the same yuv420p pictures (x264 at QP 0), as
# ImageMagick's PSNR and mean absolute error (of 255) over RGB. The colour
# conversion itself is measured apart, by the capture tests.
#
#   measure/video-quality.sh [BUILD] [--gentle] [SECONDS]
set -euo pipefail
build=${1:-build}
view=${2:-}
seconds=${3:-5}
capture=$build/morventil-capture
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=(--time 13:45:30.25 --seconds "$seconds" $view)

"$capture" "${run[@]}" --video "$work/reference.mkv" --codec h264 --crf 0 >/dev/null
frames=$(awk -v s="$seconds" 'BEGIN { for (i = 1; i <= 5; ++i) printf "%d ", s * 60 * i / 6 }')
frame() { ffmpeg -v error -y -i "$1" -vf "select=eq(n\\,$2)" -frames:v 1 "$3"; }
for n in $frames; do frame "$work/reference.mkv" "$n" "$work/ref-$n.png"; done

printf '%-5s %4s %12s %9s %9s\n' codec crf bytes/min PSNR/dB MAE/255
for codec in vp9 h264; do
  ext=webm; [[ $codec == h264 ]] && ext=mp4
  for crf in ${CRFS:-16 20 24 28 32 36 40}; do
    (( crf > 51 )) && [[ $codec == h264 ]] && continue
    "$capture" "${run[@]}" --video "$work/v.$ext" --crf "$crf" >/dev/null
    bytes=$(stat -c %s "$work/v.$ext")
    psnr=() mae=()
    for n in $frames; do
      frame "$work/v.$ext" "$n" "$work/v-$n.png"
      psnr+=("$(compare -metric PSNR "$work/v-$n.png" "$work/ref-$n.png" null: 2>&1 || true)")
      mae+=("$(compare -metric MAE "$work/v-$n.png" "$work/ref-$n.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)")
    done
    median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
    printf '%-5s %4d %12d %9.2f %9.3f\n' "$codec" "$crf" "$((bytes * 60 / ${seconds%.*}))" \
      "$(median "${psnr[@]}")" "$(awk -v m="$(median "${mae[@]}")" 'BEGIN { print m * 255 }')"
  done
done
