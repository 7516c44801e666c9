#!/usr/bin/env bash
# Builds the web page (the `web` preset) for the browser tests beside this
# script, and checks that the whole page stays small: build-web/index.html,
# which holds the page, its script and the WebAssembly, at most 150 KB.
# Prints the page's size, raw and gzipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
command -v emcmake >/dev/null || { echo "FAIL: emscripten is not installed (tools/install-deps.sh --test)"; exit 1; }
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
page=build-web/index.html
limit=$((150 * 1024))
size=$(stat -c %s "$page")
echo "$page: $size bytes, $(gzip -9 -c "$page" | wc -c) gzipped (at most $limit)"
[[ $size -le $limit ]] || { echo "FAIL: the page has grown beyond 150 KB"; exit 1; }
