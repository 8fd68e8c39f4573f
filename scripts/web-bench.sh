#!/usr/bin/env bash
# The browser build's figures: download sizes (raw and gzip-compressed) and
# frame rates in headless Chromium at 1024 x 768, the demo against a bare page
# that draws the same lines the same way, with the page's processor time per
# frame. Builds first (scripts/web.sh --build-only).
# Usage: scripts/web-bench.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/web.sh" --build-only >/dev/null
site=$root/build-web/site
printf '%-14s %10s %10s\n' file bytes gzip
# The data files as the builds list them (data/files.cmake).
read -ra data_files < <(sed -n 's/^set(SAND_DATA_FILES \(.*\))$/\1/p' "$root/data/files.cmake")
for file in index.html index.js index.wasm "${data_files[@]}"; do
  printf '%-14s %10d %10d\n' "$file" "$(stat -c %s "$site/$file")" "$(gzip -9c "$site/$file" | wc -c)"
done
echo
node "$root/tests/web/bench.mjs" "$root/build-web" "${1:-10}"
