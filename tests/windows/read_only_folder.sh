#!/usr/bin/env bash
# The Windows demo unpacked into a folder that cannot be written (a
# read-only bind mount of it, in a mount namespace of the test's own: under
# wine every user is an administrator, and root ignores file modes), with
# its sand picture missing: stderr.txt lands in %LOCALAPPDATA%\Sand demo\,
# its first line saying where the messages are and why, its second the
# native demo's failure line; a message box shows it, and once it is
# closed the status is 1. Nothing is written beside the demo.
# Usage: read_only_folder.sh ZIP DATA_DIR NATIVE_SANDDEMO DATA_FILE...
# shellcheck source=tests/windows/lib.sh
source "$(dirname "$0")/lib.sh"
(($# >= 4)) || fail "usage: read_only_folder.sh ZIP DATA_DIR NATIVE_SANDDEMO DATA_FILE..."
zip=$1 data=$2 native=$3
shift 3

unpack_zip "$zip" "$data" "$@"
without_sand_picture "$native"

# The user's fallback folder, as the prefix lays it out; emptied before and
# after, since the prefix is shared.
fallback_dirs() { find "$WINE_RUN_PREFIX/drive_c/users" -mindepth 4 -maxdepth 4 -path '*/AppData/Local/Sand demo'; }
clear_fallback() { fallback_dirs | while read -r dir; do rm -rf "$dir"; done; }
clear_fallback
at_exit+=(clear_fallback)

start_xvfb
# The mount is the namespace's alone; wine-run.sh's own wineserver starts in
# it and stops before it ends.
SDL_AUDIODRIVER=dummy DISPLAY=$display WINE_RUN_OWN_DISPLAY=1 \
  unshare --map-root-user --mount bash -c \
  'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' _ \
  "$folder" "$wine_run" --timeout 120 --dir "$folder" "$folder/sanddemo.exe" \
  >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!

box_shown() {
  if ended "$demo_pid"; then
    wine_errors "$work/demo.err" >&2
    fail "the demo ended before showing a message box"
  fi
  box=$(DISPLAY=$display xdotool search --name '^Sand demo stopped$' 2>/dev/null | head -n 1)
  [[ -n "$box" ]]
}
poll 240 box_shown || fail "no message box \"Sand demo stopped\" appeared within 240 s"
echo "a message box \"Sand demo stopped\" appeared"
DISPLAY=$display xdotool key --window "$box" Return 2>"$work/xdotool.err" ||
  fail "xdotool could not press Return: $(cat "$work/xdotool.err")"
poll 30 ended "$demo_pid" || fail "the demo did not end within 30 s of the box's closing"
status=0
wait "$demo_pid" || status=$?
demo_pid=""
((status == 1)) || { wine_errors "$work/demo.err" >&2; fail "the demo ended with status $status, not 1"; }
echo "status 1"

for file in stdout.txt stderr.txt; do
  [[ ! -e "$folder/$file" ]] || fail "the demo wrote $file into its read-only folder"
done
mapfile -t dirs < <(fallback_dirs)
((${#dirs[@]} == 1)) || fail "no one fallback folder AppData\\Local\\Sand demo: ${dirs[*]:-(none)}"
[[ -f "${dirs[0]}/stderr.txt" ]] || fail "no stderr.txt in ${dirs[0]}: $(ls -A "${dirs[0]}")"
# Only the header: removed as empty at exit.
[[ ! -e "${dirs[0]}/stdout.txt" ]] || fail "stdout.txt, with nothing to say, was left in ${dirs[0]}"
mapfile -t lines < <(sed 's/\r$//' "${dirs[0]}/stderr.txt")
windows_folder=Z:${folder//\//\\}
[[ "${lines[0]}" == "The demo's messages are in C:\\users\\"*"\\AppData\\Local\\Sand demo, since its folder $windows_folder cannot be written." ]] ||
  fail "stderr.txt's first line does not say where the messages are and why: ${lines[0]}"
echo "first line: ${lines[0]}"
[[ "${lines[1]:-}" == "$expected" ]] ||
  fail "stderr.txt's second line is not the native demo's failure line '$expected': ${lines[1]:-(none)}"
echo "second line: ${lines[1]}"
