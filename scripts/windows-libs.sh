#!/usr/bin/env bash
# Builds the libraries of the Windows build into PREFIX with the mingw-w64
# cross compiler (posix thread model): libogg and libvorbis static, SDL 1.2
# as SDL.dll (stripped, in PREFIX/bin) with its import library and SDLmain.
# Installs the cross tools, wine and Xvfb first if missing, and fetches the
# sources as Debian source packages into build-windows/sources.
# Cached: PREFIX/windows-libs.stamp records what was built; when it matches
# this script and compiler and the libraries are there, nothing is done.
# Quiet: each step logs to build-windows/libs-build/*.log, shown on failure.
# pkg-config: PKG_CONFIG_LIBDIR=PREFIX/lib/pkgconfig pkg-config --libs sdl
# gives -lmingw32 -lSDLmain -lSDL -mwindows, as PREFIX/bin/sdl-config does.
# Usage: scripts/windows-libs.sh PREFIX     (e.g. build-windows/deps)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if (($# != 1)) || [[ "$1" == -* ]]; then
  echo "usage: scripts/windows-libs.sh PREFIX" >&2
  exit 2
fi
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
host=x86_64-w64-mingw32
stamp=$prefix/windows-libs.stamp
partial=$prefix/windows-libs.partial
sources=$root/build-windows/sources
work=$root/build-windows/libs-build

"$root/scripts/install-deps.sh" \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine wine64 nsis zip xvfb xauth make patch pkg-config dpkg-dev icoutils

# What a build from this script with this compiler records; the versions of
# the sources are added when they are known.
recipe="recipe $(sha256sum "$0" | cut -d' ' -f1)
compiler $("$host-gcc-posix" --version | head -n1) $(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)"
products=(
  lib/libogg.a lib/libvorbis.a lib/libvorbisenc.a lib/libvorbisfile.a
  lib/libSDL.dll.a lib/libSDLmain.a bin/SDL.dll bin/sdl-config
  lib/pkgconfig/ogg.pc lib/pkgconfig/vorbis.pc lib/pkgconfig/vorbisfile.pc
  lib/pkgconfig/vorbisenc.pc lib/pkgconfig/sdl.pc
  share/licences/libogg-COPYING.txt share/licences/libvorbis-COPYING.txt
  share/licences/SDL-COPYING.txt share/licences/README-SDL.txt
  include/ogg/ogg.h include/vorbis/vorbisfile.h include/SDL/SDL.h
)
complete() {
  [[ -f "$stamp" && ! -e "$partial" ]] || return 1
  [[ "$(head -n2 "$stamp")" == "$recipe" ]] || return 1
  local file
  for file in "${products[@]}"; do
    [[ -f "$prefix/$file" ]] || return 1
  done
}
if complete; then
  exit 0
fi

# PREFIX is emptied before a build: only when it is empty or was made here.
if [[ -n "$(ls -A "$prefix")" && ! -e "$stamp" && ! -e "$partial" ]]; then
  echo "windows-libs.sh: $prefix is not empty and was not made by this script; not touching it" >&2
  exit 1
fi
find "$prefix" -mindepth 1 -delete
touch "$partial"

echo "Building libogg, libvorbis and SDL 1.2 for Windows into $prefix..." >&2
start=$SECONDS
"$root/scripts/fetch-sources.sh" "$sources" libogg libvorbis libsdl1.2
source_dir() { echo "$sources/$(<"$sources/.apt/fetched/$1")"; }

rm -rf "$work"
mkdir -p "$work"
# Runs a step quietly; its output goes to $work/NAME.log, shown on failure.
step() {
  local name=$1
  shift
  if ! "$@" >"$work/$name.log" 2>&1; then
    cat "$work/$name.log" >&2
    echo "windows-libs.sh: step '$name' failed (its log, above, is $work/$name.log)" >&2
    exit 1
  fi
}
in_dir() { # DIR COMMAND...
  local dir=$1
  shift
  (cd "$dir" && "$@")
}
# The configure scripts find only the libraries built here.
export PKG_CONFIG=pkg-config
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
export CC=$host-gcc-posix CXX=$host-g++-posix
export AR=$host-ar RANLIB=$host-ranlib STRIP=$host-strip
# The same bytes from any folder, and SDL.dll hardened as the demo is:
# paths in the objects taken from the source root, no link time in the
# DLL's header, address space layout randomisation and no execution of data.
# CPPFLAGS rather than CFLAGS, which the libraries' configure scripts set
# their optimisation in.
export CPPFLAGS="-ffile-prefix-map=$root=."
export LDFLAGS="-Wl,--no-insert-timestamp -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va"
configure=(--host="$host" --prefix="$prefix")

build() { # NAME SOURCE_DIR CONFIGURE_OPTION...
  local name=$1 dir=$work/$1
  cp -a "$2" "$dir"
  shift 2
  step "$name-configure" in_dir "$dir" ./configure "${configure[@]}" "$@"
  step "$name-make" make -C "$dir" -j2
  step "$name-install" make -C "$dir" install
}

build libogg "$(source_dir libogg)" --disable-shared
build libvorbis "$(source_dir libvorbis)" --disable-shared \
  --disable-docs --disable-examples --disable-oggtest

# Debian's source makes sdl-config --libs and sdl.pc's Libs plain "-lSDL"
# (so as not to hand -lpthread on to Linux programs). On Windows that drops
# the entry point: -lmingw32 -lSDLmain -mwindows. Undo that one patch here.
sdl=$work/sdl
cp -a "$(source_dir libsdl1.2)" "$sdl"
step sdl-patch patch -d "$sdl" -R -p1 -i debian/patches/dont_propagate_lpthread.diff
# SDL.dll's version resource (src/main/win32/version.rc) still says 1.2.14
# and 2009: it is made to say the version and the copyright years of the
# source built, and that this build is ours.
sdl_version=$(dpkg-parsechangelog -l "$sdl/debian/changelog" -S Version)
sdl_years=$(grep -o -m1 'Copyright (C) [0-9]*-[0-9]*' "$sdl/include/SDL.h" | grep -o '[0-9]*-[0-9]*')
sdl_upstream=${sdl_version%%+*}
[[ "$sdl_upstream" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ && -n "$sdl_years" ]] ||
  { echo "windows-libs.sh: cannot tell SDL's version ($sdl_version) or years ($sdl_years)" >&2; exit 1; }
sdl_commas="${BASH_REMATCH[1]}, ${BASH_REMATCH[2]}, ${BASH_REMATCH[3]}, 0"
LC_ALL=C sed -i \
  -e "s/1,2,14,0/${sdl_commas// /}/g" -e "s/1, 2, 14, 0/$sdl_commas/g" -e "s/ 2009 / $sdl_years /" \
  -e "s|VALUE \"ProductVersion\".*|&\n            VALUE \"Comments\", \"Built for the sand demo from Debian's libsdl1.2 $sdl_version source package\\\\0\"|" \
  "$sdl/src/main/win32/version.rc"
grep -q "FILEVERSION ${sdl_commas// /}" "$sdl/src/main/win32/version.rc" ||
  { echo "windows-libs.sh: SDL's version.rc did not take the version $sdl_upstream" >&2; exit 1; }
step sdl-configure in_dir "$sdl" ./configure "${configure[@]}" --disable-static
step sdl-make make -C "$sdl" -j2
step sdl-install make -C "$sdl" install
# strip writes the time into a PE header it rewrites, unless given one: none,
# as the linker left it.
step sdl-strip env SOURCE_DATE_EPOCH=0 "$host-strip" --strip-unneeded "$prefix/bin/SDL.dll"

# Their licences go with them into the demo's packages.
licences=$prefix/share/licences
mkdir -p "$licences"
cp "$(source_dir libogg)/COPYING" "$licences/libogg-COPYING.txt"
cp "$(source_dir libvorbis)/COPYING" "$licences/libvorbis-COPYING.txt"
cp "$(source_dir libsdl1.2)/COPYING" "$licences/SDL-COPYING.txt"
cp "$(source_dir libsdl1.2)/README-SDL.txt" "$licences/README-SDL.txt"

# Libtool's .la files name build paths and are not needed to link.
find "$prefix/lib" -name '*.la' -delete

# The installed files must do what the demo's build relies on.
check() {
  local got
  got=$(pkg-config --libs sdl)
  [[ "$got" == *"-lmingw32 -lSDLmain -lSDL -mwindows"* ]] ||
    { echo "windows-libs.sh: pkg-config --libs sdl gives '$got'" >&2; return 1; }
  got=$("$prefix/bin/sdl-config" --libs)
  [[ "$got" == *"-lmingw32 -lSDLmain -lSDL -mwindows"* ]] ||
    { echo "windows-libs.sh: sdl-config --libs gives '$got'" >&2; return 1; }
  pkg-config --exists --print-errors "vorbisfile vorbis ogg sdl = 1.2.15"
}
check

for file in "${products[@]}"; do
  [[ -f "$prefix/$file" ]] || { echo "windows-libs.sh: $prefix/$file was not installed" >&2; exit 1; }
done
{
  echo "$recipe"
  for package in libogg libvorbis libsdl1.2; do
    echo "source $package $(dpkg-parsechangelog -l "$(source_dir "$package")/debian/changelog" -S Version)"
  done
  echo "built $(date -u +%Y-%m-%dT%H:%M:%SZ) in $((SECONDS - start)) s"
} >"$stamp"
rm -f "$partial"
# The build trees go; their logs stay.
rm -rf "$work/libogg" "$work/libvorbis" "$work/sdl"
echo "Built the Windows libraries in $((SECONDS - start)) s" >&2
