#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo full-screen.
# Escape or closing the window ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: the demo needs a desktop to open its full-screen window." >&2
  exit 1
fi
cd data
exec ../build/sanddemo
