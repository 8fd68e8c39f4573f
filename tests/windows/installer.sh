#!/usr/bin/env bash
# The Windows installer under wine, silent, both ways it installs. By
# default for the user alone, with no administrator rights asked
# (resources.sh reads its manifest): the zip's files (and Uninstall.exe) in
# %LOCALAPPDATA%\Programs\Sand demo, a Start-menu shortcut of the user's to
# the demo starting in that folder, and an uninstall entry under HKCU only
# (Publisher, DisplayVersion, DisplayIcon, EstimatedSize); nothing in
# Program Files or HKLM. With /AllUsers (what "for everyone" starts once
# the user confirms the elevation; wine's user has the rights already):
# the same in Program Files, the shortcut in the shared Start menu and the
# entry under HKLM only. The installed demo runs and ends with Escape; the
# silent uninstaller then removes the folder (and %LOCALAPPDATA%\Programs
# when it held nothing else), the shortcut, the entry and its own temporary
# copy: the drive is as it was before.
# Usage: installer.sh SETUP_EXE ZIP DATA_DIR DATA_FILE...
# shellcheck source=tests/windows/lib.sh
source "$(dirname "$0")/lib.sh"
(($# >= 4)) || fail "usage: installer.sh SETUP_EXE ZIP DATA_DIR DATA_FILE..."
setup=$1
shift
[[ -f "$setup" ]] || fail "no installer $setup (scripts/windows.sh makes it)"
zip=$1
unpack_zip "$@"

# The user's own folders in the prefix (wine names the user as Unix does).
user_dir=$(find "$WINE_RUN_PREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -name "$(id -un)" -type d)
[[ -n "$user_dir" ]] || fail "no profile for $(id -un) in $WINE_RUN_PREFIX"
user=$(basename "$user_dir")
uninstall_path='Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Where each way of installing puts things, and the hive it must not touch.
declare -A targets=(
  [user]="C:\\users\\$user\\AppData\\Local\\Programs\\Sand demo"
  [everyone]="C:\\Program Files\\Sand demo")
declare -A folders=(
  [user]="$user_dir/AppData/Local/Programs/Sand demo"
  [everyone]="$WINE_RUN_PREFIX/drive_c/Program Files/Sand demo")
declare -A shortcuts=(
  [user]="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Sand demo.lnk"
  [everyone]="$WINE_RUN_PREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sand demo.lnk")
declare -A hives=([user]=HKCU [everyone]=HKLM)
declare -A other_hives=([user]=HKLM [everyone]=HKCU)
declare -A hive_names=([HKCU]=HKEY_CURRENT_USER [HKLM]=HKEY_LOCAL_MACHINE)
declare -A options=([user]="" [everyone]=/AllUsers)
declare -A labels=([user]="this user alone" [everyone]="everyone (/AllUsers)")
# Wine would copy each shortcut to the Linux desktop's menus. Without it,
# wine's desktop process is started by the demo's first window instead,
# after the demo has opened its message files: the check that the demo
# removes them then also catches files handed to another process.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
# What the prefix's drive holds, but for wine's own churn.
drive_files() {
  (cd "$WINE_RUN_PREFIX/drive_c" && find . -path ./windows -prune -o -print) | sort
}

# The uninstaller runs from a copy in a new folder $TEMP\~nsuN.tmp that
# Windows would delete at the next boot; in the shared prefix they pile up.
uninstaller_copies() {
  [[ -d "$WINE_RUN_PREFIX/drive_c/users" ]] || return 0
  find "$WINE_RUN_PREFIX/drive_c/users" -maxdepth 5 -type d -name '~nsu*.tmp' | sort
}
uninstaller_copies >"$work/copies.before"
# The installer makes %LOCALAPPDATA%\Programs when it is not there.
programs_before=$([[ -d "$(dirname "${folders[user]}")" ]] && echo yes || echo no)
# At exit, after a failure, what the installer left in the shared prefix
# goes; and the uninstaller's copies either way.
remove_installed() {
  local mode
  for mode in user everyone; do
    [[ -d "${folders[$mode]}" ]] || continue
    [[ ! -f "${folders[$mode]}/Uninstall.exe" ]] ||
      "$wine_run" --timeout 60 "${targets[$mode]}\\Uninstall.exe" /S >/dev/null 2>&1
    rm -rf "${folders[$mode]}"
  done
  [[ "$programs_before" == yes ]] || rmdir "$(dirname "${folders[user]}")" 2>/dev/null || true
  uninstaller_copies | comm -13 "$work/copies.before" - | while read -r copy; do rm -rf "$copy"; done
}
at_exit+=(remove_installed)

# reg_query KEY: the key's values and subkeys, as reg.exe in the 64-bit view
# lists them (LF line ends).
reg_query() {
  "$wine_run" --timeout 60 reg query "$1" /reg:64 >"$work/reg.out" 2>"$work/reg.err" ||
    { wine_errors "$work/reg.err" >&2; fail "reg query $1 failed"; }
  sed 's/\r$//' "$work/reg.out"
}
# reg_value NAME: a REG_SZ value in reg_query's listing on stdin.
reg_value() {
  awk -v name="$1" '$1 == name && $2 == "REG_SZ" { sub(/^[ \t]*[^ \t]+[ \t]+REG_SZ[ \t]+/, ""); print }'
}

# install_and_uninstall MODE: installs silently for MODE (user or
# everyone), checks what it put where, runs the demo, and uninstalls.
install_and_uninstall() {
  local mode=$1
  local target=${targets[$mode]} installed=${folders[$mode]} shortcut=${shortcuts[$mode]}
  local entry="${hive_names[${hives[$mode]}]}\\$uninstall_path\\sanddemo"
  local uninstall_key="${hives[$mode]}\\$uninstall_path"
  local other_entry="${other_hives[$mode]}\\$uninstall_path\\sanddemo"
  drive_files >"$work/drive.before"
  [[ ! -e "$installed" ]] || fail "$installed is there before the installer ran"
  echo "installing for ${labels[$mode]}, silently"
  # shellcheck disable=SC2086 # no option for one user
  "$wine_run" --timeout 120 "$setup" /S ${options[$mode]} >"$work/setup.out" 2>"$work/setup.err" ||
    { wine_errors "$work/setup.err" >&2; fail "the installer failed"; }

  [[ -f "$installed/Uninstall.exe" ]] || fail "no Uninstall.exe in $installed"
  diff -r -x Uninstall.exe "$folder" "$installed" || fail "the installed files differ from the zip's"
  echo "installed: the zip's $(ls "$folder" | wc -l) files and Uninstall.exe"

  [[ -f "$shortcut" ]] || fail "no Start-menu shortcut $shortcut"
  # The shell link's strings: the target's path (ANSI) and the working
  # folder (UTF-16).
  { strings -a "$shortcut" && strings -a -el "$shortcut"; } >"$work/shortcut.strings"
  grep -qxF "$target\\sanddemo.exe" "$work/shortcut.strings" ||
    fail "the shortcut does not start $target\\sanddemo.exe: $(tr '\n' ' ' <"$work/shortcut.strings")"
  # (a UTF-16 string's length may show as a printable character before it)
  T=$target awk '$0 == ENVIRON["T"] || substr($0, 2) == ENVIRON["T"] { found = 1 } END { exit !found }' "$work/shortcut.strings" ||
    fail "the shortcut does not start the demo in $target: $(tr '\n' ' ' <"$work/shortcut.strings")"
  echo "shortcut: $target\\sanddemo.exe, in $target"

  reg_query "$entry" >"$work/entry"
  [[ "$(reg_value InstallLocation <"$work/entry")" == "$target" ]] ||
    fail "the uninstall entry's InstallLocation is not $target: $(cat "$work/entry")"
  [[ "$(reg_value UninstallString <"$work/entry")" == "\"$target\\Uninstall.exe\"" ]] ||
    fail "the uninstall entry's UninstallString is not \"$target\\Uninstall.exe\": $(cat "$work/entry")"
  [[ "$(reg_value DisplayVersion <"$work/entry")" == "$(unzip -p "$zip" '*/README.txt' | head -n1 | awk '{print $3}')" ]] ||
    fail "the uninstall entry's DisplayVersion is not the README's version: $(cat "$work/entry")"
  [[ "$(reg_value Publisher <"$work/entry")" == "The sand demo's authors" ]] ||
    fail "the uninstall entry's Publisher is not LICENSE's authors: $(cat "$work/entry")"
  [[ "$(reg_value DisplayIcon <"$work/entry")" == "$target\\sanddemo.exe,0" ]] ||
    fail "the uninstall entry's DisplayIcon is not the demo's icon: $(cat "$work/entry")"
  size=$(awk '$1 == "EstimatedSize" && $2 == "REG_DWORD" { print $3 }' "$work/entry")
  [[ "$size" =~ ^0x[0-9a-fA-F]+$ ]] && size=$((size))
  du_kb=$(du -sk --apparent-size "$installed" | cut -f1)
  [[ -n "$size" ]] && ((size > du_kb * 9 / 10 && size < du_kb * 11 / 10)) ||
    fail "the uninstall entry's EstimatedSize (${size:-none} KB) is not the folder's $du_kb KB"
  reg_query "$uninstall_key" >"$work/keys"
  grep -qixF "$entry" "$work/keys" || fail "$uninstall_key does not list sanddemo: $(cat "$work/keys")"
  if "$wine_run" --timeout 60 reg query "$other_entry" /reg:64 >/dev/null 2>&1; then
    fail "the installer wrote $other_entry: for $mode it writes ${hives[$mode]} only"
  fi
  local other
  for other in user everyone; do
    [[ "$other" == "$mode" || ! -e "${folders[$other]}" ]] || fail "for $mode the installer wrote into ${folders[$other]}"
  done
  echo "registry: $entry only, InstallLocation $target, EstimatedSize $size KB"

  run_demo "$target" "$target\\sanddemo.exe"
  no_message_files "$installed"

  # Without _?= the uninstaller copies itself to the temp folder, runs that
  # copy and returns at once; the copy removes Uninstall.exe and the folder.
  "$wine_run" --timeout 60 "$target\\Uninstall.exe" /S >"$work/uninstall.out" 2>"$work/uninstall.err" ||
    { wine_errors "$work/uninstall.err" >&2; fail "the uninstaller failed"; }
  poll 30 test ! -e "$installed" || fail "the uninstaller left $installed: $(ls -A "$installed" | tr '\n' ' ')"
  [[ ! -e "$shortcut" ]] || fail "the uninstaller left the shortcut $shortcut"
  reg_query "$uninstall_key" >"$work/keys"
  if grep -qixF "$entry" "$work/keys"; then
    fail "the uninstaller left the registry entry $entry"
  fi
  # Its copy's temporary folder goes a few seconds after it ends.
  poll 30 test -z "$(uninstaller_copies | comm -13 "$work/copies.before" -)" ||
    fail "the uninstaller left its temporary copy: $(uninstaller_copies | comm -13 "$work/copies.before" -)"
  drive_files >"$work/drive.after"
  diff "$work/drive.before" "$work/drive.after" >"$work/drive.diff" ||
    fail "the install and uninstall left the drive changed: $(cat "$work/drive.diff")"
  echo "uninstalled: the folder, the shortcut, the registry entry and the uninstaller's copy are gone"
}

for mode in user everyone; do
  install_and_uninstall "$mode"
done
