#!/usr/bin/env bash
# Prints the time the builds stamp into what they make (file times in the
# packages), in seconds since 1970: SOURCE_DATE_EPOCH when it is set, as the
# reproducible-builds convention has it; else the time of the last commit of
# this checkout; else, in a source tarball made by git archive, that commit's
# time, which git wrote into packaging/commit-time.
# Usage: scripts/source-date-epoch.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -n "${SOURCE_DATE_EPOCH:-}" ]]; then
  [[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]] ||
    { echo "source-date-epoch.sh: SOURCE_DATE_EPOCH must be whole seconds, not '$SOURCE_DATE_EPOCH'" >&2; exit 1; }
  echo "$SOURCE_DATE_EPOCH"
elif [[ -e "$root/.git" ]] && git -C "$root" log -1 --format=%ct 2>/dev/null; then
  :
elif [[ "$(cat "$root/packaging/commit-time" 2>/dev/null)" =~ ^[0-9]+$ ]]; then
  cat "$root/packaging/commit-time"
else
  echo "source-date-epoch.sh: no SOURCE_DATE_EPOCH, no git history and no commit time in packaging/commit-time" >&2
  exit 1
fi
