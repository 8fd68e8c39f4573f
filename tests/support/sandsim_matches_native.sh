#!/usr/bin/env bash
# Another build's simulation (the browser's under node, the Windows one under
# wine) must print byte for byte what the native one prints: grains and clock
# after every 50th call, over schedules of more than a music pass, with the
# music starting over.
# Usage: sandsim_matches_native.sh NATIVE_SANDSIM PICTURE OTHER_SANDSIM_COMMAND...
set -euo pipefail
native=$1 picture=$2
shift 2
other=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
track_ms=117992

# 60 fps frames through one pass, then the loop starts over and runs 30 s on.
{ seq 0 16 $((track_ms - 1)); seq 0 16 30000; } >"$work/steady"
# Uneven frames of 1 to 250 ms over two and a half passes, from a fixed LCG.
awk -v track=$track_ms 'BEGIN {
  state = 12345; t = 0
  for (total = 0; total < 2.5 * track;) {
    state = (state * 1103515245 + 12345) % 2147483648
    step = 1 + int(state / 65536) % 250
    t += step; total += step
    if (t >= track) t -= track
    print t
  }
}' >"$work/uneven"

status=0
for schedule in steady uneven; do
  "$native" --picture "$picture" --every 50 <"$work/$schedule" >"$work/native.out"
  "${other[@]}" --picture "$picture" --every 50 <"$work/$schedule" >"$work/other.out"
  lines=$(wc -l <"$work/native.out")
  if cmp -s "$work/native.out" "$work/other.out"; then
    echo "$schedule: $(wc -l <"$work/$schedule") calls, $lines lines, identical"
  else
    echo "$schedule: the outputs differ; first differences (< native, > other):"
    diff "$work/native.out" "$work/other.out" | head -n 20
    status=1
  fi
done
exit $status
