#!/usr/bin/env bash
# The capture's speed: one pass of the music at 1024 x 768 and 60 fps to MP4,
# with one render worker and with the default (one per core), one after the
# other in one run. For each: wall time divided by the music's length (under
# 1, the capture is faster than the music plays), processor time, and peak
# memory (the sum of PSS over sandcapture, its workers and ffmpeg, sampled
# every 0.2 s). The machine's load average is printed before and after, since
# other work on it slows both runs. Builds sandcapture first.
# Usage: scripts/capture-bench.sh [SECONDS]   (default: one pass of the music)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ -f "$root/build/build.ninja" ]] || "$root/scripts/build.sh" >/dev/null
cmake --build "$root/build" --target sandcapture >/dev/null
capture=$root/build/tools/sandcapture/sandcapture
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

track=$(ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 \
  "$root/data/05reer06.ogg")
seconds=${1:-}
length=${seconds:-$track}

# PSS in kB of a process and everything under it, read with builtins only so
# that sampling adds no processes of its own.
tree_pss() {
  local total=0 pid key value rest
  local -a queue=("$1") children
  while ((${#queue[@]})); do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    children=()
    {
      while read -r key value rest; do
        [[ $key == Pss: ]] && total=$((total + value))
      done <"/proc/$pid/smaps_rollup"
      read -r -a children <"/proc/$pid/task/$pid/children"
    } 2>/dev/null || true  # the process may have just ended
    queue+=("${children[@]}")
  done
  echo "$total"
}

# run JOBS_ARGUMENT: prints "wall cpu peak_kB" for one capture.
run() {
  local peak=0 pss pid
  /usr/bin/time -o "$scratch/time" -f "%e %U %S" "$capture" --data "$root/data" \
    ${seconds:+--seconds "$seconds"} "$@" --out "$scratch/pass.mp4" 2>"$scratch/log" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    pss=$(tree_pss "$pid")
    ((pss > peak)) && peak=$pss
    sleep 0.2
  done
  if ! wait "$pid"; then
    cat "$scratch/log" >&2
    exit 1
  fi
  read -r wall user system <"$scratch/time"
  echo "$wall $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $peak"
}

what="one pass of the music"
[[ -n $seconds ]] && what="$seconds s"
printf 'sandcapture, 1024 x 768 at 60 fps to MP4, %s (the music: %.3f s)\n' "$what" "$track"
echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %8s %12s %8s %10s\n' jobs "wall s" wall/length "cpu s" "peak MB"
for jobs in 1 default; do
  if [[ $jobs == default ]]; then
    result=$(run)
    label="default ($(nproc))"
  else
    result=$(run --jobs "$jobs")
    label=$jobs
  fi
  read -r wall cpu peak <<<"$result"
  printf '%-12s %8.1f %12.2f %8.1f %10.0f\n' "$label" "$wall" \
    "$(awk -v w="$wall" -v l="$length" 'BEGIN { print w / l }')" "$cpu" "$((peak / 1024))"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
