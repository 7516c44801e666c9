#!/usr/bin/env bash
# Runs a Windows program under Wine, in a Wine prefix of the project's own
# (made on first use), with Wine's own messages silenced:
#   tools/win/wine.sh PROGRAM.exe [ARGUMENTS...]
# MORVENTIL_WINEPREFIX names another prefix. Wine's exit status is the
# program's.
set -euo pipefail
wine=${MORVENTIL_WINE:-}
if [[ -z $wine ]]; then
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    [[ -n $candidate && -x $candidate ]] && { wine=$candidate; break; }
  done
fi
[[ -n $wine ]] || { echo "wine.sh: no wine64 (apt-get install wine64)" >&2; exit 77; }
export WINEPREFIX=${MORVENTIL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/morventil/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
# No menu entries or file associations for what runs in the prefix, and no
# dialog offering to install Mono or Gecko when it is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$WINEPREFIX"
  DISPLAY= "$wine" wineboot --init >/dev/null 2>&1 || true
  "${wine%64}server" -w 2>/dev/null || /usr/lib/wine/wineserver -w 2>/dev/null || true
fi
exec "$wine" "$@"
