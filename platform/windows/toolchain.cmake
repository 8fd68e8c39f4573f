# CMake toolchain file: cross-compiles for 64-bit Windows with Debian's
# mingw-w64 GCC, posix thread model (x86_64-w64-mingw32-gcc-posix/-g++-posix).
#
# The libraries built for Windows (scripts/windows-libs.sh PREFIX) are found
# under WINDOWS_DEPS_PREFIX, a cache variable: pass it on the first configure
#   cmake -S . -B build-windows/demo \
#     -DCMAKE_TOOLCHAIN_FILE=platform/windows/toolchain.cmake \
#     -DWINDOWS_DEPS_PREFIX=/abs/path/to/deps
# When it is not given, the environment variable WINDOWS_DEPS_PREFIX is used,
# and failing that <repository>/build-windows/deps (windows-libs.sh's usual
# PREFIX). A relative path is taken from the repository's top folder.
#
# find_library/find_path/find_package look only in the mingw-w64 sysroot
# (/usr/x86_64-w64-mingw32) and WINDOWS_DEPS_PREFIX; programs are taken from
# the build machine. pkg-config (FindPkgConfig) is pointed at
# WINDOWS_DEPS_PREFIX/lib/pkgconfig only, never at the machine's own .pc files.
#
# Nothing here links statically. The posix C++ runtime needs
# libwinpthread-1.dll unless the program links with -static. With -static, ld
# no longer takes libSDL.dll.a for a plain -lSDL; pkg_check_modules(...
# IMPORTED_TARGET sdl) names the library by its full path, which still links
# against SDL.dll.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WINDOWS_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${WINDOWS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WINDOWS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${WINDOWS_TRIPLET}-windres)

if(NOT WINDOWS_DEPS_PREFIX)
  if(DEFINED ENV{WINDOWS_DEPS_PREFIX} AND NOT "$ENV{WINDOWS_DEPS_PREFIX}" STREQUAL "")
    set(_windows_deps "$ENV{WINDOWS_DEPS_PREFIX}")
  else()
    set(_windows_deps "${CMAKE_CURRENT_LIST_DIR}/../../build-windows/deps")
  endif()
  get_filename_component(_windows_deps "${_windows_deps}" ABSOLUTE
    BASE_DIR "${CMAKE_CURRENT_LIST_DIR}/../..")
  set(WINDOWS_DEPS_PREFIX "${_windows_deps}" CACHE PATH
    "Prefix of the libraries built for Windows by scripts/windows-libs.sh")
  unset(_windows_deps)
elseif(NOT IS_ABSOLUTE "${WINDOWS_DEPS_PREFIX}")
  get_filename_component(_windows_deps "${WINDOWS_DEPS_PREFIX}" ABSOLUTE
    BASE_DIR "${CMAKE_CURRENT_LIST_DIR}/../..")
  set(WINDOWS_DEPS_PREFIX "${_windows_deps}" CACHE PATH
    "Prefix of the libraries built for Windows by scripts/windows-libs.sh" FORCE)
  unset(_windows_deps)
endif()
# try_compile projects read this file again: hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${WINDOWS_TRIPLET} "${WINDOWS_DEPS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config: only the Windows libraries' .pc files. Their paths are already
# absolute, so no sysroot is prepended.
set(ENV{PKG_CONFIG_LIBDIR} "${WINDOWS_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)
