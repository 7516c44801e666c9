#!/usr/bin/env bash
# Runs the window's tests ($1) on an X server of their own, of SCREEN
# (default 1920x1200x24).
source "$(dirname "$0")/../whole/common.sh"
need Xvfb xdpyinfo
start_x "${SCREEN:-1920x1200x24}"
"$PROGRAM"
