#!/usr/bin/env bash
# The Windows demo started in the zip's folder without 05sand06.bmp: it ends
# with status 1, and the first line of its stderr.txt (SDL's entry wrapper
# writes it beside the program) is the native demo's first line for the same
# folder; the second line names the folder, as Windows spells it, and says
# how to start the demo there on Windows. (SAND_NO_MESSAGE_BOX=1: no box
# that no one would close; read_only_folder.sh closes one.)
# Usage: missing_sand_picture.sh ZIP DATA_DIR NATIVE_SANDDEMO DATA_FILE...
# shellcheck source=tests/windows/lib.sh
source "$(dirname "$0")/lib.sh"
(($# >= 4)) || fail "usage: missing_sand_picture.sh ZIP DATA_DIR NATIVE_SANDDEMO DATA_FILE..."
zip=$1 data=$2 native=$3
shift 3

unpack_zip "$zip" "$data" "$@"
without_sand_picture "$native"

status=0
SAND_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy "$wine_run" --timeout 60 --dir "$folder" "$folder/sanddemo.exe" \
  >"$work/wine.out" 2>"$work/wine.err" || status=$?
((status == 1)) || { wine_errors "$work/wine.err" >&2; fail "the Windows demo ended with status $status, not 1"; }
[[ -f "$folder/stderr.txt" ]] || fail "the Windows demo left no stderr.txt beside it"
mapfile -t lines < <(sed 's/\r$//' "$folder/stderr.txt")
echo "Windows: ${lines[0]}"
[[ "${lines[0]}" == "$expected" ]] || fail "stderr.txt's first line differs from the native demo's"
windows_folder=Z:${folder//\//\\}
[[ "${lines[1]:-}" == *"$windows_folder"* ]] ||
  fail "stderr.txt's second line does not name the folder $windows_folder: ${lines[1]:-(none)}"
[[ "${lines[1]}" == *"start sanddemo.exe from the folder that holds them"* && "${lines[1]}" != *scripts/* ]] ||
  fail "stderr.txt's second line gives no Windows advice: ${lines[1]}"
