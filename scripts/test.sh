#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: a bounded
# fuzzing run of the font metrics reader first, then the test suite, the
# browser build's tests included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/web.sh --build-only
cmake -S . -B build -DSAND_WEB_DIR="$PWD/build-web" >/dev/null
echo "Fuzzing the font metrics reader for 60 s..."
scripts/fuzz.sh 60 >build/fuzz.log 2>&1 || { cat build/fuzz.log; exit 1; }
ctest --test-dir build --output-on-failure --timeout 300
