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
for file in index.html index.js index.wasm 05sand06.bmp 05font06.bmp 05font06.ini 05reer06.ogg; do
  printf '%-14s %10d %10d\n' "$file" "$(stat -c %s "$site/$file")" "$(gzip -9c "$site/$file" | wc -c)"
done
echo
node "$root/tests/web/bench.mjs" "$root/build-web" "${1:-10}"
