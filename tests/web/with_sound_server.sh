#!/usr/bin/env bash
# Runs COMMAND with a PulseAudio server of its own and a null sink for a
# sound card (scripts/sound-server.sh), as the browsers' sound needs on a
# machine without one; the server and its folder go when COMMAND ends, or
# when this script is stopped. Exits with COMMAND's status.
# Usage: tests/web/with_sound_server.sh COMMAND [ARGUMENT...]
# shellcheck disable=SC2317  # cleanup runs from the trap
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
(($# > 0)) || { echo "usage: tests/web/with_sound_server.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  echo "with_sound_server.sh: pulseaudio and pactl are missing (Debian packages pulseaudio, pulseaudio-utils)" >&2
  exit 1
fi
work=$(mktemp -d)
sound_server_pid="" command_pid=""
cleanup() {
  local status=$?
  for pid in $command_pid $sound_server_pid; do
    kill "$pid" 2>/dev/null || true
    # Ten seconds to end, then stopped for good.
    for ((tries = 0; tries < 100; ++tries)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# shellcheck source=scripts/sound-server.sh
source "$root/scripts/sound-server.sh"
start_sound_server "$work" || { echo "with_sound_server.sh: the PulseAudio server did not answer within 20 s" >&2; exit 1; }
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
