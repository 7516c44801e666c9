#!/usr/bin/env bash
# Runs the window's tests ($1) on an X server of their own.
source "$(dirname "$0")/../whole/common.sh"
need Xvfb xdpyinfo
start_x 2560x1600x24
"$PROGRAM"
