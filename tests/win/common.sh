# What the Windows tests share, sourced after tests/whole/common.sh: the
# Windows programs run through tools/win/wine.sh (wine_sh), the test skipped
# with 77 where there is no Wine.
wine_sh=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/win" && pwd)/wine.sh
"$wine_sh" --version >/dev/null 2>&1 || { [[ $? == 77 ]] && { echo "skipped: no wine64"; exit 77; }; }

# wine_wrapper EXE FILE: FILE, a script that runs EXE under Wine with its
# arguments, for whatever runs a program by its path.
wine_wrapper() {
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine_sh" "$1" >"$2"
    chmod +x "$2"
}
