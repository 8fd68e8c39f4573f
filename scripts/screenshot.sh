#!/usr/bin/env bash
# Takes docs/screenshot.png: the real demo window on a virtual X display,
# a few seconds after start. Usage: scripts/screenshot.sh [SECONDS] [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-7}
out=${2:-docs/screenshot.png}
work=$(mktemp -d)
trap 'kill "$demo" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
until [[ -s "$work/display" ]]; do sleep 0.1; done
display=":$(head -n1 "$work/display")"

(cd data && DISPLAY=$display SDL_AUDIODRIVER=dummy exec ../build/sanddemo) &
demo=$!
sleep "$seconds"
ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$display" -frames:v 1 "$out"
DISPLAY=$display xdotool key Escape
wait "$demo"
