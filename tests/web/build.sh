#!/usr/bin/env bash
# Builds the web page (the `web` preset) for the browser tests beside this
# script, and checks that what a host serves stays small: build-web/index.html,
# which holds the page, its script and the WebAssembly, with the manifest, its
# icons, the offline worker and the social preview beside it, at most 150 KB
# together. Prints the sizes, raw and gzipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
command -v emcmake >/dev/null || { echo "FAIL: emscripten is not installed (tools/install-deps.sh --test)"; exit 1; }
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
limit=$((150 * 1024))
total=0
for file in index.html manifest.webmanifest service-worker.js icon-192.png icon-512.png icon-maskable-512.png \
            preview.png; do
  size=$(stat -c %s "build-web/$file")
  echo "build-web/$file: $size bytes, $(gzip -9 -c "build-web/$file" | wc -c) gzipped"
  total=$((total + size))
done
echo "together: $total bytes (at most $limit)"
[[ $total -le $limit ]] || { echo "FAIL: the page and its files have grown beyond 150 KB"; exit 1; }
