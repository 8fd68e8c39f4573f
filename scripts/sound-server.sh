# Sourced by the scripts that need a sound card on a machine without one
# (scripts/sound-check.sh, tests/web/with_sound_server.sh): a PulseAudio
# server of their own with a null sink "rec" at 44.1 kHz, its socket and
# cookie in a private folder, so that a user's sound server is never touched.
# Everything started after it reaches it through PULSE_SERVER. Root is warned
# by pulseaudio but served.
# shellcheck shell=bash

# start_sound_server DIR: starts the server with its runtime folder in DIR
# (which must exist; its log goes to DIR/pulseaudio.log), exports what
# clients need to find it, and sets sound_server_pid. Waits up to 20 s for
# it to answer; returns 1 with the server's log on standard error otherwise
# (the server, if still running, is left for the caller to stop).
start_sound_server() {
  local dir=$1 deadline=$((SECONDS + 20))
  export XDG_RUNTIME_DIR=$dir/runtime
  export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
  export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
  export PULSE_COOKIE=$XDG_RUNTIME_DIR/cookie
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  XDG_CONFIG_HOME=$XDG_RUNTIME_DIR/config pulseaudio -n --daemonize=no --system=no \
    --exit-idle-time=-1 --disallow-exit --log-target=stderr \
    -L "module-native-protocol-unix auth-anonymous=1" \
    -L "module-null-sink sink_name=rec rate=44100" -L module-always-sink \
    >"$dir/pulseaudio.log" 2>&1 &
  sound_server_pid=$!
  until sound_server_answers; do
    if ((SECONDS >= deadline)) || ! kill -0 "$sound_server_pid" 2>/dev/null; then
      cat "$dir/pulseaudio.log" >&2
      return 1
    fi
    sleep 0.2
  done
  pactl set-default-sink rec
}

sound_server_answers() { pactl info >/dev/null 2>&1; }

# stop_processes SECONDS PID...: asks each process (the server, and what ran
# beside it) to end, gives each up to SECONDS to do so, then kills it; empty
# PIDs are skipped.
stop_processes() {
  local seconds=$1 pid tries
  shift
  for pid in "$@"; do
    [[ -z "$pid" ]] || kill "$pid" 2>/dev/null || true
  done
  for pid in "$@"; do
    [[ -n "$pid" ]] || continue
    for ((tries = 0; tries < seconds * 10; ++tries)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
