#!/usr/bin/env bash
# Runs the Windows sandsim.exe under wine (scripts/wine-run.sh, up to 5
# minutes), stdin passed through, with the CRLF line ends a Windows console
# program writes turned into LF, to compare with the native sandsim's output.
# Usage: wine_sandsim.sh SANDSIM_EXE ARGS...
set -euo pipefail
(($# >= 1)) || { echo "usage: wine_sandsim.sh SANDSIM_EXE ARGS..." >&2; exit 2; }
[[ -f "$1" ]] || { echo "wine_sandsim.sh: no $1 (scripts/windows.sh makes it)" >&2; exit 1; }
"$(dirname "$0")/../../scripts/wine-run.sh" --timeout 300 "$@" | sed 's/\r$//'
