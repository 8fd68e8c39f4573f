#!/usr/bin/env bash
# Builds the demo for 64-bit Windows on this Linux machine, into
# build-windows/: installs what is missing (mingw-w64, wine, NSIS, waiting
# for the package manager's lock), cross-builds libogg, libvorbis and SDL 1.2
# from Debian's source packages (once; cached in build-windows/deps), builds
# the tools the build runs (the registry's, the icon's) in the native build/,
# then the demo and
# sandsim. It leaves build-windows/sanddemo.exe, sandsim.exe and SDL.dll, and
# the packages a Windows user downloads:
#   build-windows/sanddemo-<version>-win64.zip
#   build-windows/sanddemo-<version>-win64-setup.exe
# Usage: scripts/windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  "") ;;
  -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "windows.sh: unknown argument $1 (usage: scripts/windows.sh)" >&2; exit 2 ;;
esac
build=$root/build-windows

"$root/scripts/install-deps.sh"
"$root/scripts/windows-libs.sh" "$build/deps"

# The Khronos registry is tabled and the icon drawn at build time by tools
# that run here.
if [[ ! -f "$root/build/build.ninja" ]]; then
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
fi
cmake --build "$root/build" --target glregistry sandicon >/dev/null

cmake -S "$root/platform/windows" -B "$build/demo" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/platform/windows/toolchain.cmake" \
  -DWINDOWS_DEPS_PREFIX="$build/deps" -DSAND_WINDOWS_OUT="$build" \
  -DGLREGISTRY_TOOL="$root/build/tools/glregistry/glregistry" \
  -DSANDICON_TOOL="$root/build/tools/sandicon/sandicon" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build/demo"
echo "Windows build ready in $build:" >&2
(cd "$build" && ls -1 sanddemo.exe sandsim.exe SDL.dll sanddemo-*-win64.zip sanddemo-*-win64-setup.exe) >&2
