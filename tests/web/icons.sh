#!/usr/bin/env bash
# The app's icons beside the web page, copies that the web build cannot make
# itself, are what the desktop's icon cutter makes of the screen the
# desktop's icons come from.
#
#   tests/web/icons.sh MORVENTIL-ICON ICON-SCREEN.png FOLDER
set -euo pipefail
cutter=$1 screen=$2 folder=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# check NAME SIZE [--maskable]
check() {
  local name=$1 size=$2 how=${3:-}
  "$cutter" $how "$screen" "$size" "$work/$name"
  if ! cmp -s "$work/$name" "$folder/$name"; then
    echo "FAIL: $folder/$name is not what '$(basename "$cutter") $how ICON-SCREEN.png $size' makes"
    status=1
  fi
}
check icon-192.png 192
check icon-512.png 512
check icon-maskable-512.png 512 --maskable
exit $status
