#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo full-screen.
# Escape or closing the window ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  cat >&2 <<'EOF'
No display: the demo needs a desktop to open its full-screen window.
To record it instead, as a video with its music, run from the repository:
  build/tools/sandcapture/sandcapture --data data --seconds 20 --out sand.mp4
(--frames DIR writes numbered PNG pictures and a WAV; --help shows every option)
EOF
  exit 1
fi
cd data
exec ../build/sanddemo
