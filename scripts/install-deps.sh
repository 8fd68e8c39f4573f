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
  ffmpeg strace
  dpkg-dev lintian man-db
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
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs apt-get with these arguments, its output into $log, shown on failure.
# Another install (a second build script, the system's updates) may hold one
# of the package manager's locks; apt-get then fails at once (its
# DPkg::Lock::Timeout does not cover apt-get update's lock on the package
# lists), so it is tried again every few seconds, after saying so, for up to
# 10 minutes. The C locale keeps apt's lock message in English for the match;
# env passes the settings through sudo, which would drop them.
apt_get() {
  local deadline=$((SECONDS + 600)) said=0
  until $sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$log" 2>&1; do
    if ! grep -q '^E: Could not get lock' "$log" || ((SECONDS >= deadline)); then
      cat "$log" >&2
      return 1
    fi
    if ((!said)); then
      echo "Waiting for another package install to finish (up to 10 minutes)..." >&2
      said=1
    fi
    sleep 3
  done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
