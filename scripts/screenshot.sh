#!/usr/bin/env bash
# Takes docs/screenshot.png: the real demo window on a virtual X display,
# a few seconds after start. Usage: scripts/screenshot.sh [SECONDS] [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-7}
out=${2:-docs/screenshot.png}
fail() { echo "screenshot.sh: $*" >&2; exit 1; }

# Set before the trap, which runs on any early exit: under set -u an unset
# one would stop it, leaving Xvfb running and the folder behind.
demo="" xvfb=""
work=$(mktemp -d)
trap 'kill $demo $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# Xvfb writes its display number once it is ready, well within 10 s.
for ((tries = 0; tries < 100; ++tries)); do
  [[ -s "$work/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended at start: $(tail -n1 "$work/xvfb.log")"
  sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb gave no display within 10 s"
display=":$(head -n1 "$work/display")"

(cd data && DISPLAY=$display SDL_AUDIODRIVER=dummy exec ../build/sanddemo) &
demo=$!
sleep "$seconds"
kill -0 "$demo" 2>/dev/null || fail "the demo ended before the screenshot (its messages are above)"
ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$display" -frames:v 1 "$out"
DISPLAY=$display xdotool key Escape
wait "$demo"
