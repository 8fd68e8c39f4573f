#!/usr/bin/env bash
# The browser build's figures: download sizes (raw, gzip and brotli, and the
# code's total), then frame rates in headless Chromium at 1024 x 768, the
# demo against a page of hand-written WebGL 2 that draws the same lines and
# nothing else, with each page's processor time per frame, as they are and
# under 4x processor throttling, and what each wrote to its console. Builds
# first (scripts/web.sh --build-only).
# Usage: scripts/web-bench.sh [SECONDS]   (of each measurement; 10 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/web.sh" --build-only >/dev/null
# The data files as the builds list them (data/files.cmake).
read -ra data_files < <(sed -n 's/^set(SAND_DATA_FILES \(.*\))$/\1/p' "$root/data/files.cmake")
node "$root/tests/web/sizes.mjs" "$root/build-web/site" index.html index.js index.wasm "${data_files[@]}"
echo
node "$root/tests/web/bench.mjs" "$root/build-web" "${1:-10}"
