#!/usr/bin/env bash
# Takes docs/web-screenshot.png: the browser build's page in headless
# Chromium (or Firefox, with --browser firefox) at 1024 x 768 and a pixel
# ratio of 1, showing frame SECONDS x 1 of a 1 fps capture. The browser is
# driven by puppeteer-core (tests/web/screenshot.mjs), which sets the page's
# size before it is first laid out: the frame preview is drawn once, at the
# canvas's size then. Needs scripts/web.sh --build-only first.
# Usage: scripts/web-screenshot.sh [--browser chromium|firefox] [SECONDS] [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
browser=chromium
if [[ "${1:-}" == --browser ]]; then
  [[ "${2:-}" == chromium || "${2:-}" == firefox ]] ||
    { echo "web-screenshot.sh: --browser takes chromium or firefox" >&2; exit 2; }
  browser=$2
  shift 2
fi
seconds=${1:-40}
out=$(realpath -m "${2:-$root/docs/web-screenshot.png}")
site=$root/build-web/site
[[ -f "$site/index.html" ]] || { echo "No $site/index.html: run scripts/web.sh --build-only" >&2; exit 1; }
fail() { echo "web-screenshot.sh: $*" >&2; exit 1; }
# Set before the trap, which runs on any early exit: under set -u an unset
# one would stop it, leaving the server running and the folder behind.
server=""
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

# Port 0: the server picks a free one and says which, well within 10 s.
python3 -u -m http.server --bind 127.0.0.1 0 --directory "$site" >"$work/server.log" 2>&1 &
server=$!
for ((tries = 0; tries < 100; ++tries)); do
  grep -qs 'port [0-9]' "$work/server.log" && break
  kill -0 "$server" 2>/dev/null || fail "the web server ended at start: $(tail -n1 "$work/server.log")"
  sleep 0.1
done
grep -qs 'port [0-9]' "$work/server.log" || fail "the web server gave no port within 10 s"
port=$(grep -o 'port [0-9]*' "$work/server.log" | head -n1 | cut -d' ' -f2)

[[ -d "$root/tests/web/node_modules/puppeteer-core" ]] ||
  fail "no puppeteer-core in tests/web/node_modules: run scripts/web.sh --build-only"
node "$root/tests/web/screenshot.mjs" "$browser" "http://127.0.0.1:$port/?frame=$seconds&fps=1" "$out"
