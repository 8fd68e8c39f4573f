# The library the tools read their command lines with: CLI11, header-only,
# as the INTERFACE target cli11. Every build of the tools includes this file:
# the desktop's, the browser's and the Windows one. The headers are reached
# through a folder of the build tree that holds nothing else, so that a cross
# build never sees the rest of the host's /usr/include.
include_guard(GLOBAL)

set(CLI11_INCLUDE_DIR /usr/include CACHE PATH "folder holding CLI/CLI.hpp (Debian's libcli11-dev)")
if(NOT EXISTS ${CLI11_INCLUDE_DIR}/CLI/CLI.hpp)
  message(FATAL_ERROR "CLI11 is missing: run scripts/install-deps.sh (it installs libcli11-dev)")
endif()

set(CLI11_LINK_DIR ${CMAKE_BINARY_DIR}/cli11/include)
file(MAKE_DIRECTORY ${CLI11_LINK_DIR})
file(CREATE_LINK ${CLI11_INCLUDE_DIR}/CLI ${CLI11_LINK_DIR}/CLI SYMBOLIC COPY_ON_ERROR)

add_library(cli11 INTERFACE)
target_include_directories(cli11 SYSTEM INTERFACE ${CLI11_LINK_DIR})
# CLI11 reports a bad command line by throwing, and Emscripten builds catch
# nothing unless told to.
if(EMSCRIPTEN)
  target_compile_options(cli11 INTERFACE -fexceptions)
  target_link_options(cli11 INTERFACE -fexceptions)
endif()
