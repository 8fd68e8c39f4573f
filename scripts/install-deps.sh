#!/usr/bin/env bash
# Installs the Debian packages the demo, its tools and its tests need, and
# any further packages named on the command line (scripts/web.sh adds the
# browser build's). Idempotent: only missing packages are installed, and the
# package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsdl1.2-compat-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0
  khronos-api libexpat1-dev
  libvorbis-dev libpng-dev libcli11-dev
  libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils
  ffmpeg
  dpkg-dev lintian help2man
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}" >&2
# Another install (a second build script, the system's updates) may hold the
# package manager's lock: wait for it rather than fail at once.
if fuser /var/lib/dpkg/lock-frontend >/dev/null 2>&1; then
  echo "Waiting for another package install to finish (up to 10 minutes)..." >&2
fi
wait_lock=(-o DPkg::Lock::Timeout=600)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { $sudo apt-get "${wait_lock[@]}" update -qq &&
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
