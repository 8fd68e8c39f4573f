# shellcheck shell=bash
# Shared pieces of the Windows build's end-to-end tests, sourced by
# tests/windows/*.sh: a temp folder and a private Xvfb, both gone at exit;
# the zip's unpacking and checks; the demo's run on that Xvfb, checked for
# its window and its sand, and ended with Escape. Wine runs through
# scripts/wine-run.sh, in the prefix WINE_RUN_PREFIX names (ctest sets it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_run=$root/scripts/wine-run.sh
export WINE_RUN_PREFIX=${WINE_RUN_PREFIX:-$root/build-windows/wine}
work=$(mktemp -d)
work=$(cd "$work" && pwd -P)
xvfb_pid="" display="" demo_pid=""
at_exit=() # functions a script adds, run at exit once the demo is stopped

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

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

ended() { ! kill -0 "$1" 2>/dev/null; }

cleanup() {
  local status=$? hook
  set +e
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  # Without its display the demo ends; if not, every process in the prefix
  # is stopped, as wine-run.sh does on a timeout.
  if [[ -n "$demo_pid" ]] && ! poll 30 ended "$demo_pid"; then
    WINEPREFIX=$WINE_RUN_PREFIX timeout -k 5 10 wineserver -k
  fi
  for hook in "${at_exit[@]}"; do "$hook"; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Wine's own noise on stderr (sound, the X server) left out.
wine_errors() { grep -v -i -e alsa -e XGetInputFocus "$1" || true; }

# unpack_zip ZIP DATA_DIR DATA_FILE...: unzips ZIP into a new folder of the
# temp folder and sets $folder to the one folder it must hold, named like
# the zip, with the demo, SDL.dll, README.txt, LICENSE.txt and the data
# files, each the same as DATA_DIR's.
unpack_zip() {
  local zip=$1 data=$2 dest file
  shift 2
  [[ -f "$zip" ]] || fail "no zip $zip (scripts/windows.sh makes it)"
  dest=$(mktemp -d "$work/zip.XXXX")
  unzip -q "$zip" -d "$dest" || fail "unzip could not unpack $zip"
  [[ "$(ls -A "$dest")" == "$(basename "$zip" .zip)" && -d "$dest/$(basename "$zip" .zip)" ]] ||
    fail "$zip should hold one folder $(basename "$zip" .zip), not: $(ls -A "$dest" | tr '\n' ' ')"
  folder=$dest/$(basename "$zip" .zip)
  for file in sanddemo.exe SDL.dll README.txt LICENSE.txt; do
    [[ -s "$folder/$file" ]] || fail "$zip has no $file"
  done
  for file in "$@"; do
    cmp -s "$data/$file" "$folder/$file" || fail "$zip's $file is missing or differs from $data/$file"
  done
}

# without_sand_picture NATIVE_SANDDEMO: takes the sand picture out of
# $folder and sets $expected to the native demo's failure line for that
# folder, the line the Windows demo must write too.
without_sand_picture() {
  local native=$1 status=0
  rm "$folder/05sand06.bmp"
  (cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$native" >"$work/native.out" 2>"$work/native.err") || status=$?
  ((status == 1)) || fail "the native demo ended with status $status, not 1"
  expected=$(head -n 1 "$work/native.err")
  [[ -n "$expected" ]] || fail "the native demo wrote no message"
  echo "native: $expected"
}

start_xvfb() {
  [[ -z "$xvfb_pid" ]] || return 0
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  poll 20 test -s "$work/display" || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  display=:$(head -n 1 "$work/display")
}

# The demo's window, in $window; fails as soon as the demo has ended.
demo_window() {
  if ended "$demo_pid"; then
    local status=0
    wait "$demo_pid" || status=$?
    demo_pid=""
    wine_errors "$work/demo.err" >&2
    fail "the demo ended (status $status) before a window \"Sand demo\" appeared"
  fi
  window=$(DISPLAY=$display xdotool search --name '^Sand demo$' 2>/dev/null | head -n 1)
  [[ -n "$window" ]]
}

# Whether a shot of the window shows sand: in its middle (an eighth of its
# width and height left out on each side), at least 2% of the pixels
# strongly coloured, with red, green and blue each the strongest in 500 of
# them (the box's blue outline alone has no red or green ones; grey sand has
# no strong colour).
sand_shown() {
  local geometry x y w h
  geometry=$(DISPLAY=$display xdotool getwindowgeometry --shell "$window") || return 1
  x=$(sed -n 's/^X=//p' <<<"$geometry") y=$(sed -n 's/^Y=//p' <<<"$geometry")
  w=$(sed -n 's/^WIDTH=//p' <<<"$geometry") h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  shot_size=${w}x$h
  ffmpeg -loglevel error -y -f x11grab -video_size "$shot_size" -i "$display+$x,$y" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/shot.rgb" || return 1
  python3 - "$work/shot.rgb" "$w" "$h" >"$work/shot.counts" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
w, h = int(sys.argv[2]), int(sys.argv[3])
counts = [0, 0, 0]
for y in range(h // 8, h - h // 8):
    row = data[(y * w + w // 8) * 3:(y * w + w - w // 8) * 3]
    for pixel in zip(row[0::3], row[1::3], row[2::3]):
        high = max(pixel)
        if high - min(pixel) >= 128:
            counts[pixel.index(high)] += 1
area = (h - 2 * (h // 8)) * (w - 2 * (w // 8))
print("%d strongly coloured pixels of %d in the middle (red %d, green %d, blue %d)"
      % (sum(counts), area, *counts))
sys.exit(0 if sum(counts) >= 0.02 * area and min(counts) >= 500 else 1)
EOF
}

# run_demo DIR PROGRAM: runs the Windows PROGRAM (a Unix path or a Windows
# one) in DIR on the test's Xvfb without sound: a window "Sand demo" must
# appear and show sand, and Escape must end the demo with status 0.
run_demo() {
  local dir=$1 program=$2 status=0 last_shot
  last_shot=$PWD/$(basename "$0" .sh)-last-shot.png
  rm -f "$last_shot"
  start_xvfb
  SDL_AUDIODRIVER=dummy DISPLAY=$display WINE_RUN_OWN_DISPLAY=1 \
    "$wine_run" --timeout 120 --dir "$dir" "$program" >"$work/demo.out" 2>"$work/demo.err" &
  demo_pid=$!
  # A first run makes the wine prefix before it starts the demo.
  poll 240 demo_window || fail "no window \"Sand demo\" appeared within 240 s"
  if ! poll 30 sand_shown; then
    ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size "$shot_size" \
      -i "$work/shot.rgb" "$last_shot" || true
    fail "no sand seen within 30 s: $(cat "$work/shot.counts" 2>/dev/null) (last shot: $last_shot)"
  fi
  echo "sand shown: $(cat "$work/shot.counts")"
  # (xdotool's stderr kept aside: it warns about the focus with no window manager)
  DISPLAY=$display xdotool key --window "$window" Escape 2>"$work/xdotool.err" ||
    fail "xdotool could not send Escape: $(cat "$work/xdotool.err")"
  poll 30 ended "$demo_pid" || fail "Escape did not end the demo within 30 s"
  wait "$demo_pid" || status=$?
  demo_pid=""
  if ((status != 0)); then
    wine_errors "$work/demo.err" >&2
    fail "the demo ended with status $status after Escape, not 0"
  fi
  echo "Escape ended the demo with status 0"
}

# no_message_files FOLDER: the demo's entry leaves stdout.txt and
# stderr.txt beside the program only when something was written to them.
no_message_files() {
  local file
  for file in stdout.txt stderr.txt; do
    if [[ -e "$1/$file" ]]; then
      fail "the demo left $file beside it: $(head -c 500 "$1/$file")"
    fi
  done
}
