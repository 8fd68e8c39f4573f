#!/usr/bin/env bash
# Hears the demo as a listener would, and checks that the picture keeps time
# with the sound. Each target plays in turn for SECONDS, from the moment its
# sound starts, on a virtual X display (Xvfb, Mesa's software renderer) with
# a busy loop on every core, into a PulseAudio server of this script's own
# (a null sink, in a private folder: a user's sound server is never
# touched), while one ffmpeg process films the screen and records the sink.
# The targets: linux (build/sanddemo), windows (the Windows zip under wine),
# wine-player (a plain Windows player of the same music under wine: the
# yardstick for wine's own sound path) and browser (the browser build in
# Chromium). tools/soundcheck/soundcheck.py prints one line per target on
# standard output (README.md, "Hearing what the demo plays", says what each
# field means); the details go to standard error:
#   TARGET windows=N matched=M drift_ms_per_min=D stall_lines=S av_mean_ms=A av_worst_ms=W
# Usage: scripts/sound-check.sh [--short] [--seconds N] [--targets LIST] [--keep DIR]
#   --seconds N     how long each target plays (default 60; SOUND_CHECK_SECONDS too)
#   --targets LIST  some of linux,windows,wine-player,browser, comma-separated
#                   (default: all four)
#   --keep DIR      keeps each target's recording (TARGET.mkv) and logs in DIR
#   --short         CI's form: 15 s of the Linux build alone, exit status 1 on
#                   a clear break (a stall line, a skip in the music, or under
#                   90 % of the windows found); it leaves the picture out
# Exit status: 0 when measured (and, with --short, heard whole); 1 a break
# (--short) or a failure of the check itself, in one line; 2 bad arguments.
# Installs what it needs with scripts/install-deps.sh, and builds what is
# missing (scripts/build.sh, scripts/windows.sh, scripts/web.sh --build-only).
# shellcheck disable=SC2317  # the functions the trap and poll run look unused to it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
me=sound-check.sh
python=/usr/bin/python3
analysis=$root/tools/soundcheck/soundcheck.py

usage() {
  echo "usage: scripts/sound-check.sh [--short] [--seconds N] [--targets LIST] [--keep DIR]" >&2
  exit 2
}
fail() {
  echo "$me: $*" >&2
  exit 1
}

seconds=${SOUND_CHECK_SECONDS:-60}
targets=linux,windows,wine-player,browser
short=0
keep=""
while (($#)); do
  case "$1" in
    --seconds)
      (($# >= 2)) || usage
      seconds=$2
      shift 2
      ;;
    --targets)
      (($# >= 2)) || usage
      targets=$2
      shift 2
      ;;
    --keep)
      (($# >= 2)) || usage
      keep=$(realpath -m "$2")
      shift 2
      ;;
    --short) short=1; shift ;;
    -h | --help)
      sed -n '2,/^set -euo/{/^# shellcheck/d;/^#/p}' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) echo "$me: unknown argument $1" >&2; usage ;;
  esac
done
if ((short)); then
  seconds=15
  targets=linux
fi
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "$me: the seconds must be a whole number, not '$seconds'" >&2; exit 2; }
IFS=, read -r -a chosen <<<"$targets"
for target in "${chosen[@]}"; do
  case "$target" in
    linux | windows | wine-player | browser) ;;
    *) echo "$me: no target '$target' (linux, windows, wine-player, browser)" >&2; exit 2 ;;
  esac
done
wants() { [[ ",$targets," == *",$1,"* ]]; }

# What it needs, installed and built before anything starts; what those
# steps say goes to standard error, which leaves standard output to the
# figures.
"$root/scripts/install-deps.sh" pulseaudio pulseaudio-utils python3-numpy libpulse-dev libx11-dev >&2
[[ -x "$root/build/sanddemo" ]] || "$root/scripts/build.sh" sanddemo >&2
zip=""
if wants windows || wants wine-player; then
  zip=$(compgen -G "$root/build-windows/sanddemo-*-win64.zip" | head -n 1 || true)
  if [[ -z "$zip" ]] || ! command -v wine >/dev/null || ! command -v x86_64-w64-mingw32-gcc >/dev/null; then
    "$root/scripts/windows.sh" >&2
    zip=$(compgen -G "$root/build-windows/sanddemo-*-win64.zip" | head -n 1 || true)
  fi
  [[ -n "$zip" ]] || fail "no Windows zip in build-windows/ after scripts/windows.sh"
fi
site=$root/build-web/site
puppeteer=$root/tests/web/node_modules/puppeteer-core
if wants browser; then
  if [[ ! -f "$site/index.html" || ! -d "$puppeteer" ]] || ! command -v chromium >/dev/null; then
    "$root/scripts/web.sh" --build-only >&2
  fi
fi

need() {
  command -v "$1" >/dev/null || fail "$1 is missing (Debian package $2); install it and run again"
}
need pulseaudio pulseaudio
need pactl pulseaudio-utils
need Xvfb xvfb
need xdotool xdotool
need ffmpeg ffmpeg
need ffprobe ffmpeg
[[ -x "$python" ]] || fail "$python is missing (Debian package python3)"
"$python" -c 'import numpy' 2>/dev/null || fail "numpy for $python is missing (Debian package python3-numpy)"
if ((!short)); then
  need gcc build-essential
  pkg-config --exists libpulse x11 || fail "the headers of libpulse and libX11 are missing (Debian packages libpulse-dev, libx11-dev)"
fi
if wants windows || wants wine-player; then
  need wine wine
  need x86_64-w64-mingw32-gcc gcc-mingw-w64-x86-64-posix
fi
if wants browser; then
  need chromium chromium
  need node nodejs
fi

# Everything started from here is ours: its PID is kept, and at exit each one
# still running is stopped, then the folder goes.
work=$(mktemp -d)
sound_server_pid="" xvfb_pid="" recorder_pid="" target_pid="" server_pid="" chromium_pid=""
load_pids=()
wine_prefix=${WINE_RUN_PREFIX:-$root/build-windows/wine}
wine_running=0

# shellcheck source=scripts/sound-server.sh
source "$root/scripts/sound-server.sh"
stop() { stop_processes 5 "$@"; }

cleanup() {
  local status=$?
  set +e
  stop "$target_pid" "$chromium_pid" "$server_pid" "$recorder_pid" "${load_pids[@]}"
  # wine's own processes outlive the script that started them; the prefix is
  # ours alone while a run holds its lock.
  if ((wine_running)); then
    WINEPREFIX=$wine_prefix timeout -k 5 10 wineserver -k 2>/dev/null
  fi
  stop "$sound_server_pid" "$xvfb_pid"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# poll SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds;
# returns 1 once SECONDS have passed without that.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
# Conditions to poll for.
alive() { kill -0 "$1" 2>/dev/null; }
ended() { ! alive "$1"; }
# either PID COMMAND...: COMMAND succeeds, or PID has ended (so that waiting
# for it is over either way).
either() {
  local pid=$1
  shift
  "$@" || ended "$pid"
}
sound_playing() { [[ -n "$(pactl list short sink-inputs)" ]]; }
serving() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The sound server (scripts/sound-server.sh): a null sink "rec" at 44.1 kHz
# in a private runtime folder.
start_sound_server "$work" || fail "the check's own PulseAudio server did not answer within 20 s"

# The display: the first of :71 to :79 that is free.
unset WAYLAND_DISPLAY
for number in 71 72 73 74 75 76 77 78 79; do
  [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  poll 10 either "$xvfb_pid" test -e "/tmp/.X11-unix/X$number" || true
  if alive "$xvfb_pid" && [[ -e /tmp/.X11-unix/X$number ]]; then
    export DISPLAY=:$number
    break
  fi
  stop "$xvfb_pid"
  xvfb_pid=""
done
[[ -n "$xvfb_pid" ]] || fail "no free X display among :71 to :79 (or Xvfb fails: $(tail -n 1 "$work/xvfb.log"))"
export LIBGL_ALWAYS_SOFTWARE=1

# The music, decoded once: the yardstick player's WAV, and what the
# recordings are matched against.
track=$work/track.wav
ffmpeg -nostdin -v error -i "$root/data/05reer06.ogg" -ac 2 -ar 44100 -c:a pcm_s16le "$track" ||
  fail "ffmpeg could not decode data/05reer06.ogg"

start_load() {
  local core
  for ((core = 0; core < $(nproc); ++core)); do
    sh -c 'while :; do :; done' &
    load_pids+=($!)
  done
}
stop_load() {
  stop "${load_pids[@]}"
  load_pids=()
}

# Screen and sound in one process, so both are stamped on one clock (the
# wall clock, kept with -copyts). The screen is scaled down as it is grabbed:
# the analysis needs only where the scene reaches. The sound at the sink's own
# rate, in 10 ms pieces, as PulseAudio's monitor gives it.
start_recorder() {
  local out=$1
  ffmpeg -nostdin -v error -thread_queue_size 4096 \
    -f x11grab -draw_mouse 0 -framerate 30 -video_size 1024x768 -i "$DISPLAY" \
    -thread_queue_size 4096 -f pulse -sample_rate 44100 -channels 2 -fragment_size 1764 \
    -i rec.monitor -copyts -map 0:v -map 1:a -vf scale=256:192 -pix_fmt bgr0 -c:v ffv1 \
    -c:a pcm_s16le "$out" 2>"$work/recorder.log" &
  recorder_pid=$!
  poll 20 either "$recorder_pid" test -s "$out" || true
  if ! alive "$recorder_pid" || [[ ! -s "$out" ]]; then
    cat "$work/recorder.log" >&2
    fail "ffmpeg did not start recording the screen and the sink"
  fi
  # Past the moments its two inputs start up, while the screen waits.
  sleep 2
}
stop_recorder() {
  # ffmpeg ends its file properly on SIGTERM.
  stop "$recorder_pid"
  recorder_pid=""
  grep -v -e 'non monotonically increasing dts' -e '^\[.*\] *$' "$work/recorder.log" >&2 || true
}

# play_for PID: waits for sound to reach the sink (up to 240 s: a first wine
# run makes its prefix), then for the run's length. Fails when PID ends first.
play_for() {
  local pid=$1 name=$2 start
  if ! poll 240 either "$pid" sound_playing || ! sound_playing; then
    echo "$me: $name: no sound reached the sink" >&2
    return 1
  fi
  start=$SECONDS
  while ((SECONDS - start < seconds)); do
    alive "$pid" || { echo "$me: $name ended after $((SECONDS - start)) s of sound" >&2; return 1; }
    sleep 0.5
  done
}

# end_window PID: Escape to the window "Sand demo", as a viewer ends the
# demo; up to 30 s for it to end, then it is stopped.
end_window() {
  local pid=$1 window
  window=$(xdotool search --name '^Sand demo$' 2>/dev/null | head -n 1 || true)
  if [[ -n "$window" ]]; then
    xdotool key --window "$window" Escape 2>/dev/null || true
  fi
  poll 30 ended "$pid" || stop "$pid"
  wait "$pid" 2>/dev/null || true
}

analyse() {
  local name=$1 recording=$2
  shift 2
  local extra=()
  ((short)) && extra+=(--short --no-picture)
  if [[ -z "$calibration_ms" ]]; then
    extra+=(--no-picture)
  fi
  if [[ -n "$keep" ]]; then
    mkdir -p "$keep"
    cp "$recording" "$work/$name".* "$keep/" 2>/dev/null || true
  fi
  "$python" "$analysis" analyse "$name" --track "$track" --recording "$recording" \
    --calibration-ms "${calibration_ms:-0}" "${extra[@]}" "$@"
}

# How far the screen capture lags the sound capture, from a flash and a
# click at the same moment, measured once under the same load.
calibration_ms=""
if ((!short)); then
  echo "$me: measuring the recorder's own delays with flashes and clicks (about 25 s)" >&2
  pulse_x11_flags=$(pkg-config --cflags --libs libpulse x11)
  read -r -a flags <<<"$pulse_x11_flags"
  gcc -O2 -o "$work/flashclick" "$root/tools/soundcheck/flashclick.c" "${flags[@]}" -lm ||
    fail "flashclick.c did not build"
  start_load
  start_recorder "$work/calibration.mkv"
  "$work/flashclick" 20 1010 >"$work/flashes.txt" 2>"$work/flashclick.log" || {
    cat "$work/flashclick.log" >&2
    fail "flashclick failed"
  }
  sleep 1
  stop_recorder
  stop_load
  calibration_ms=$("$python" "$analysis" calibrate --recording "$work/calibration.mkv" \
    --events "$work/flashes.txt") || {
    calibration_ms=""
    echo "$me: no calibration, so no picture-to-sound figures" >&2
  }
fi

run_linux() {
  echo "$me: linux: build/sanddemo for $seconds s" >&2
  start_load
  start_recorder "$work/linux.mkv"
  (cd "$root/data" && exec ../build/sanddemo) >"$work/linux.out" 2>"$work/linux.err" &
  target_pid=$!
  play_for "$target_pid" linux || tail -n 5 "$work/linux.err" >&2
  end_window "$target_pid"
  target_pid=""
  sleep 1
  stop_recorder
  stop_load
  analyse linux "$work/linux.mkv" --log "$work/linux.err"
}

run_windows() {
  echo "$me: windows: $(basename "$zip") under wine for $seconds s" >&2
  mkdir "$work/windows"
  "$python" -m zipfile -e "$zip" "$work/windows" || fail "could not unpack $zip"
  local folder
  folder=$(dirname "$(compgen -G "$work/windows/*/sanddemo.exe" | head -n 1)")
  start_load
  start_recorder "$work/windows.mkv"
  wine_running=1
  WINE_RUN_OWN_DISPLAY=1 "$root/scripts/wine-run.sh" --timeout $((seconds + 600)) --dir "$folder" \
    "$folder/sanddemo.exe" >"$work/windows.out" 2>"$work/windows.err" &
  target_pid=$!
  play_for "$target_pid" windows || tail -n 5 "$work/windows.err" >&2
  end_window "$target_pid"
  target_pid=""
  wine_running=0
  sleep 1
  stop_recorder
  stop_load
  # The demo's own lines go to stderr.txt beside it (kept when not empty).
  touch "$folder/stderr.txt"
  cp "$folder/stderr.txt" "$work/windows.stderr.txt"
  analyse windows "$work/windows.mkv" --log "$work/windows.stderr.txt"
}

run_wine_player() {
  echo "$me: wine-player: the music through winmm's PlaySound under wine for $seconds s" >&2
  x86_64-w64-mingw32-gcc -O2 -o "$work/playwav.exe" "$root/tools/soundcheck/playwav.c" -lwinmm ||
    fail "playwav.c did not build"
  start_load
  start_recorder "$work/wine-player.mkv"
  wine_running=1
  # It ends itself after the run's length; the margin covers wine's start.
  WINE_RUN_OWN_DISPLAY=1 "$root/scripts/wine-run.sh" --timeout $((seconds + 600)) --dir "$work" \
    "$work/playwav.exe" track.wav $((seconds + 1)) >"$work/wine-player.out" 2>"$work/wine-player.err" &
  target_pid=$!
  play_for "$target_pid" wine-player || tail -n 5 "$work/wine-player.err" >&2
  poll 30 ended "$target_pid" || stop "$target_pid"
  wait "$target_pid" 2>/dev/null || true
  target_pid=""
  wine_running=0
  sleep 1
  stop_recorder
  stop_load
  analyse wine-player "$work/wine-player.mkv" --no-picture
}

run_browser() {
  echo "$me: browser: build-web/site in Chromium for $seconds s" >&2
  local port="" candidate
  for candidate in 8771 8772 8773 8774 8775 8776 8777 8778 8779; do
    if "$python" -c 'import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))' "$candidate" 2>/dev/null; then
      port=$candidate
      break
    fi
  done
  [[ -n "$port" ]] || { echo "browser: not measured: no free port among 8771 to 8779 for the page's server"; return; }
  "$root/scripts/web-serve.sh" "$site" "$port" >"$work/server.log" 2>&1 &
  server_pid=$!
  poll 20 serving "$port" || { echo "browser: not measured: the page's server did not start ($(tail -n 1 "$work/server.log"))"; stop "$server_pid"; server_pid=""; return; }
  start_load
  start_recorder "$work/browser.mkv"
  # A home of its own: Chromium leaves its certificate store and the like
  # there.
  mkdir -p "$work/home"
  HOME=$work/home node "$root/tools/soundcheck/browser.mjs" "http://127.0.0.1:$port/" \
    "$work/browser.log" >"$work/browser.out" 2>"$work/browser.err" &
  target_pid=$!
  poll 120 either "$target_pid" grep -qs '^started$' "$work/browser.out" || true
  chromium_pid=$(sed -n 's/^chromium //p' "$work/browser.out")
  local why=""
  if ! grep -qs '^started$' "$work/browser.out"; then
    why="the page did not start in Chromium: $(tail -n 1 "$work/browser.err")"
  elif ! poll 30 sound_playing; then
    why="Chromium's sound did not reach the check's PulseAudio sink (PULSE_SERVER) within 30 s of the start"
  else
    play_for "$target_pid" browser || true
  fi
  stop "$target_pid" "$chromium_pid"
  target_pid="" chromium_pid=""
  stop "$server_pid"
  server_pid=""
  sleep 1
  stop_recorder
  stop_load
  if [[ -n "$why" ]]; then
    echo "browser: not measured: $why"
    return
  fi
  analyse browser "$work/browser.mkv" --log "$work/browser.log"
}

status=0
for target in "${chosen[@]}"; do
  case "$target" in
    linux) run_linux || status=$? ;;
    windows) run_windows || status=$? ;;
    wine-player) run_wine_player || status=$? ;;
    browser) run_browser || status=$? ;;
  esac
done
exit "$status"
