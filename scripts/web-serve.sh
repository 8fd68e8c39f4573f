#!/usr/bin/env bash
# Serves a built page (build-web/site) on 127.0.0.1 as a web host would: the
# precompressed copies the build writes (.br, .gz) go to browsers that ask
# for them, and ETags with max-age 0 let a returning viewer revalidate the
# files instead of fetching them again. The server is sirv, from tests/web's
# npm packages (scripts/web.sh installs them).
# Usage: scripts/web-serve.sh SITE_DIR PORT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if (($# != 2)); then
  echo "usage: scripts/web-serve.sh SITE_DIR PORT" >&2
  exit 2
fi
sirv=$root/tests/web/node_modules/sirv-cli/bin.js
[[ -f "$sirv" ]] || { echo "web-serve.sh: no $sirv: run scripts/web.sh --build-only" >&2; exit 1; }
exec node "$sirv" "$1" --host 127.0.0.1 --port "$2" --gzip --brotli --etag --maxage 0 --quiet
