#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: a bounded
# fuzzing run of the font metrics reader first, then the test suite, the
# browser build's tests and the Windows build's (under wine) included, then
# the Debian package built twice and compared byte for byte, then the short
# sound check (15 s of the Linux build heard under load). It
# says what it is doing before each long step. FUZZ_SECONDS sets the fuzzing
# time: 60 by default, as CI runs it; a local run may shorten it, and 0
# leaves the fuzzing out.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${FUZZ_SECONDS:-60}
if [[ ! "$fuzz_seconds" =~ ^[0-9]+$ ]]; then
  echo "test.sh: FUZZ_SECONDS must be a whole number of seconds, not '$fuzz_seconds'" >&2
  exit 2
fi

step() { echo "== $*"; }

step "Building the demo, its tools and tests into build/"
scripts/build.sh
# The sound check's analysis, among the tests, runs on numpy.
scripts/install-deps.sh python3-numpy
step "Building the browser build into build-web/"
scripts/web.sh --build-only
step "Building the Windows build into build-windows/"
scripts/windows.sh
cmake -S . -B build -DSAND_WEB_DIR="$PWD/build-web" -DSAND_WINDOWS_DIR="$PWD/build-windows" >/dev/null
if ((fuzz_seconds > 0)); then
  step "Fuzzing the font metrics reader for $fuzz_seconds s (FUZZ_SECONDS sets it; log in build/fuzz.log)"
  scripts/fuzz.sh "$fuzz_seconds" >build/fuzz.log 2>&1 || { cat build/fuzz.log; exit 1; }
else
  step "Fuzzing left out (FUZZ_SECONDS=0)"
fi
step "Running the test suite (a few minutes)"
ctest --test-dir build --output-on-failure --timeout 300
step "Building the Debian package twice, in two folders as two users, and comparing the bytes (scripts/release.sh --check --only deb; a few minutes)"
scripts/release.sh --check --only deb --out build/release-check
step "Hearing the demo for 15 s under load (scripts/sound-check.sh --short; fails only on a clear break)"
scripts/sound-check.sh --short
