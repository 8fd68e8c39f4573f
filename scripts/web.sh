#!/usr/bin/env bash
# Builds the demo for the browser into build-web/ and serves it, compressed,
# on http://127.0.0.1:8000/. Installs what is missing first: Debian's
# emscripten, chromium, firefox-esr and pulseaudio (the browsers the tests
# drive, and a sound server for them), the npm packages of the tests and the
# server (pinned in tests/web/package-lock.json), and the libogg and libvorbis
# sources, fetched as Debian source packages into build-web/sources with a
# source list of its own, so the machine's apt configuration stays as it is.
# Usage: scripts/web.sh [--port N] [--build-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=8000
serve=1
while (($#)); do
  case "$1" in
    --port)
      if ! [[ $# -ge 2 && "$2" =~ ^[0-9]{1,5}$ ]] || ((10#$2 < 1 || 10#$2 > 65535)); then
        echo "web.sh: --port needs a number from 1 to 65535" >&2
        exit 2
      fi
      port=$((10#$2))
      shift 2
      ;;
    --build-only) serve=0; shift ;;
    -h | --help)
      sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) echo "web.sh: unknown argument $1 (usage: scripts/web.sh [--port N] [--build-only])" >&2; exit 2 ;;
  esac
done

# Says so in one line, rather than with the web server's traceback, when the
# port is taken (or below 1024 without root): before the build, to fail fast,
# and again just before serving.
check_port() {
  python3 -c 'import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # as the server does
s.bind(("127.0.0.1", int(sys.argv[1])))' "$port" 2>/dev/null ||
    { echo "web.sh: port $port is in use (or not ours to take): serve on another with --port N" >&2; exit 1; }
}

build=$root/build-web
if ((serve)) && command -v python3 >/dev/null; then
  check_port
fi
packages=(emscripten chromium firefox-esr pulseaudio pulseaudio-utils libstb-dev dpkg-dev python3)
# Node.js comes with emscripten; npm only where the machine's Node.js has none.
command -v npm >/dev/null || packages+=(npm)
"$root/scripts/install-deps.sh" "${packages[@]}"

# Debian's emcc finds its node modules (acorn and others) only here.
export NODE_PATH=/usr/share/nodejs

fetch_sources() {
  local sources=$build/sources
  if compgen -G "$sources/libogg-*/src/framing.c" >/dev/null &&
    compgen -G "$sources/libvorbis-*/lib/vorbisfile.c" >/dev/null; then
    return
  fi
  # Emptied to fetch them whole again, but only when fetch-sources.sh made it
  # (its fetched/ folder, which it makes first).
  if [[ -e "$sources" && ! -d "$sources/.apt/fetched" ]]; then
    echo "web.sh: $sources holds files scripts/fetch-sources.sh did not fetch; left as it is (empty it to fetch the sources again)" >&2
    exit 1
  fi
  rm -rf "$sources"
  "$root/scripts/fetch-sources.sh" "$sources" libogg libvorbis
}

fetch_sources
# Again whenever the lock file has changed since the last install.
modules=$root/tests/web/node_modules
if [[ ! -f "$modules/.package-lock.json" || "$root/tests/web/package-lock.json" -nt "$modules/.package-lock.json" ]]; then
  (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
emcmake cmake -S "$root/platform/web" -B "$build" -G Ninja \
  -DOGG_SOURCE_DIR="$(echo "$build"/sources/libogg-*/)" \
  -DVORBIS_SOURCE_DIR="$(echo "$build"/sources/libvorbis-*/)" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build"

if ((serve)); then
  check_port
  echo "The demo is served at http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  exec "$root/scripts/web-serve.sh" "$build/site" "$port"
fi
