#!/usr/bin/env bash
# Fuzzes the font metrics reader and the splitter for a bounded time:
# builds the fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in its own folder, seeds it with the shipped
# metrics file and runs it. Exits non-zero on any finding; the input that
# caused it is left in the build folder (crash-*, leak-*, timeout-*).
# Usage: scripts/fuzz.sh [SECONDS]   (default 60; FUZZ_BUILD_DIR overrides the folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" font_metrics_fuzz >/dev/null

corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root/data/05font06.ini" "$corpus/"
"$build/font_metrics_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/" "$corpus"
