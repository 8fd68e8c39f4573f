#!/usr/bin/env bash
# The Windows installer under wine, silent, into a folder of its own on C:
# it installs the zip's files (and Uninstall.exe), a Start-menu shortcut to
# the demo starting in that folder and the uninstall entry in the registry's
# 64-bit view; the installed demo runs and ends with Escape; the silent
# uninstaller then removes the folder, the shortcut and the entry.
# Usage: installer.sh SETUP_EXE ZIP DATA_DIR DATA_FILE...
# shellcheck source=tests/windows/lib.sh
source "$(dirname "$0")/lib.sh"
(($# >= 4)) || fail "usage: installer.sh SETUP_EXE ZIP DATA_DIR DATA_FILE..."
setup=$1
shift
[[ -f "$setup" ]] || fail "no installer $setup (scripts/windows.sh makes it)"
unpack_zip "$@"

name=sandtest-${work##*.}
target="C:\\$name"
installed=$WINE_RUN_PREFIX/drive_c/$name
shortcut="$WINE_RUN_PREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sand demo.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entry='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\sanddemo'

# The uninstaller runs from a copy in a new folder $TEMP\~nsuN.tmp that
# Windows would delete at the next boot; in the shared prefix they pile up.
uninstaller_copies() {
  [[ -d "$WINE_RUN_PREFIX/drive_c/users" ]] || return 0
  find "$WINE_RUN_PREFIX/drive_c/users" -maxdepth 5 -type d -name '~nsu*.tmp' | sort
}
uninstaller_copies >"$work/copies.before"
# At exit, after a failure, what the installer left in the shared prefix
# goes; and the uninstaller's copies either way.
remove_installed() {
  if [[ -d "$installed" ]]; then
    [[ ! -f "$installed/Uninstall.exe" ]] ||
      "$wine_run" --timeout 60 "$target\\Uninstall.exe" /S >/dev/null 2>&1
    rm -rf "$installed"
  fi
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

[[ ! -e "$installed" ]] || fail "$installed is there before the installer ran"
echo "installing into $target"
# /D= must come last, unquoted.
"$wine_run" --timeout 120 "$setup" /S "/D=$target" >"$work/setup.out" 2>"$work/setup.err" ||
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
grep -qxF "$target" "$work/shortcut.strings" ||
  fail "the shortcut does not start the demo in $target: $(tr '\n' ' ' <"$work/shortcut.strings")"
echo "shortcut: $target\\sanddemo.exe, in $target"

reg_query "$entry" >"$work/entry"
[[ "$(reg_value InstallLocation <"$work/entry")" == "$target" ]] ||
  fail "the uninstall entry's InstallLocation is not $target: $(cat "$work/entry")"
[[ "$(reg_value UninstallString <"$work/entry")" == "\"$target\\Uninstall.exe\"" ]] ||
  fail "the uninstall entry's UninstallString is not \"$target\\Uninstall.exe\": $(cat "$work/entry")"
reg_query "$uninstall_key" >"$work/keys"
grep -qixF "$entry" "$work/keys" || fail "$uninstall_key does not list sanddemo: $(cat "$work/keys")"
echo "registry: $entry, InstallLocation $target"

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
echo "uninstalled: the folder, the shortcut and the registry entry are gone"
