#!/usr/bin/env bash
# What Windows shows of the build's programs, read from their resources with
# wrestool and icotool (Debian's icoutils): sanddemo.exe carries an icon
# group with the sizes Explorer asks for, version strings with the project's
# version, name and LICENSE's copyright, and a manifest that runs it as
# invoker, lists Windows 7 to 11 and makes it per-monitor DPI aware; the
# installer carries the same icon; SDL.dll's version is the SDL built.
# Usage: resources.sh SANDDEMO_EXE SDL_DLL SETUP_EXE VERSION LICENSE
set -euo pipefail
(($# == 5)) || { echo "usage: resources.sh SANDDEMO_EXE SDL_DLL SETUP_EXE VERSION LICENSE" >&2; exit 2; }
exe=$1 dll=$2 setup=$3 version=$4 licence=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in wrestool icotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian's icoutils; scripts/windows-libs.sh installs it)"
done
for file in "$exe" "$dll" "$setup"; do
  [[ -f "$file" ]] || fail "no $file (scripts/windows.sh makes it)"
done

# version_string FILE NAME: the value of NAME in FILE's version resource.
# Its strings are UTF-16: each name is followed by its value.
version_string() {
  wrestool -x --raw --type=16 "$1" | strings -a -el | awk -v name="$2" 'found { print; exit } $0 == name { found = 1 }'
}

wrestool -l "$exe" >"$work/list"
for type in 14 16 24; do
  grep -q -- "--type=$type " "$work/list" || fail "$exe has no resource of type $type: $(cat "$work/list")"
done
echo "sanddemo.exe's resources: icon group, version, manifest"

# icon_sizes FILE: the widths of the images of FILE's first icon group.
icon_sizes() {
  wrestool -x --type=group_icon "$1" >"$work/icon.ico" || return 1
  icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' '
}
sizes=$(icon_sizes "$exe")
for size in 16 32 48 256; do
  [[ " $sizes" == *" $size "* ]] || fail "sanddemo.exe's icon has no $size px image (it has: $sizes)"
done
icotool -x -w 32 -o "$work/exe-32.png" "$work/icon.ico" || fail "sanddemo.exe's icon has no 32 px image"
echo "its icon: ${sizes}px"

copyright=$(grep -m1 '^Copyright ' "$licence")
expect() { # NAME VALUE
  local got
  got=$(version_string "$exe" "$1")
  [[ "$got" == "$2" ]] || fail "sanddemo.exe's $1 is '$got', not '$2'"
}
expect ProductVersion "$version"
expect FileVersion "$version"
expect ProductName "Sand demo"
expect FileDescription "Sand demo"
expect OriginalFilename sanddemo.exe
expect LegalCopyright "$copyright"
echo "its version: $version, Sand demo, $copyright"

wrestool -x --raw --type=24 "$exe" >"$work/manifest"
grep -q 'requestedExecutionLevel level="asInvoker"' "$work/manifest" ||
  fail "the manifest does not run it as invoker: $(cat "$work/manifest")"
grep -q '<dpiAwareness[^>]*>PerMonitorV2' "$work/manifest" ||
  fail "the manifest does not make it per-monitor DPI aware: $(cat "$work/manifest")"
grep -q '<dpiAware[^>]*>true/pm<' "$work/manifest" ||
  fail "the manifest's dpiAware (Windows 8.1) is not true/pm: $(cat "$work/manifest")"
# Windows 7, 8, 8.1 and 10/11, in that order.
ids=$(grep -o 'supportedOS Id="{[^}]*}"' "$work/manifest" | tr '\n' ' ')
[[ "$ids" == 'supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}" supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}" supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" ' ]] ||
  fail "the manifest does not list Windows 7 to 11: $ids"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$work/manifest" 2>"$work/xml.err" ||
  fail "the manifest is not well-formed XML: $(tail -n 1 "$work/xml.err")"
echo "its manifest: asInvoker, per-monitor DPI aware, Windows 7 to 11"

# The installer's icon is the demo's: the same 32 px picture.
icon_sizes "$setup" >/dev/null || fail "the installer has no icon"
icotool -x -w 32 -o "$work/setup-32.png" "$work/icon.ico" || fail "the installer's icon has no 32 px image"
cmp -s "$work/exe-32.png" "$work/setup-32.png" || fail "the installer's 32 px icon is not the demo's"
echo "the installer's icon is the demo's"
wrestool -x --raw --type=24 "$setup" | grep -q 'requestedExecutionLevel level="asInvoker"' ||
  fail "the installer asks for more than the rights of whoever starts it"
echo "the installer runs as invoker: no administrator needed"

got=$(version_string "$dll" FileVersion)
[[ "$got" == "1, 2, 15, 0" ]] || fail "SDL.dll's FileVersion is '$got', not 1, 2, 15, 0"
got=$(version_string "$dll" Comments)
[[ "$got" == *"sand demo"*"1.2.15"* ]] || fail "SDL.dll's Comments do not name our build: '$got'"
echo "SDL.dll: 1.2.15, $got"
