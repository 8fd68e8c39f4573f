# Where the installed files go, relative to the install prefix, and the paths
# the installed programs take from their own folder (the bin folder) to reach
# them: the one place that says so, for the install rules, the launcher and
# sandcapture. Relative paths keep an installed tree working when moved or
# installed under DESTDIR. GNUInstallDirs picks the folders, so that on Debian
# with the /usr prefix the demo goes under lib/<multiarch triplet>.
include(GNUInstallDirs)
set(SAND_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/sanddemo)  # the demo itself
set(SAND_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/sanddemo)    # its four data files
file(RELATIVE_PATH SAND_BIN_TO_PROGRAM_DIR ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/sanddemo)
file(RELATIVE_PATH SAND_BIN_TO_DATA_DIR ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/sanddemo)
