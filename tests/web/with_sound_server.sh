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
# shellcheck source=scripts/sound-server.sh
source "$root/scripts/sound-server.sh"
cleanup() {
  local status=$?
  # The command first, then its server: ten seconds each to end.
  stop_processes 10 "$command_pid"
  stop_processes 10 "$sound_server_pid"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
start_sound_server "$work" || { echo "with_sound_server.sh: the PulseAudio server did not answer within 20 s" >&2; exit 1; }
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
