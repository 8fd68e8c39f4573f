# The desktop build is hardened as a Debian package is: the flags of
# dpkg-buildflags with every hardening feature on (fortified C library calls,
# the stack protector, format checks, read-only relocations bound at start;
# Debian's compilers make position-independent executables already). The
# build type keeps its say on optimisation and debug information, and the
# fortified calls come only with optimisation, which they need.
include_guard(GLOBAL)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags (Debian's dpkg-dev) is missing: the build is not hardened")
  return()
endif()

# The flags of one kind, less those this project sets otherwise: -g and -O2
# (the build type's) and the path map (reproducible.cmake's).
function(debian_build_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(REMOVE_ITEM flags -g -O2)
  list(FILTER flags EXCLUDE REGEX "^-f(file|debug|macro)-prefix-map=")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

debian_build_flags(CPPFLAGS SAND_CPPFLAGS)
debian_build_flags(CFLAGS SAND_CFLAGS)
debian_build_flags(CXXFLAGS SAND_CXXFLAGS)
debian_build_flags(LDFLAGS SAND_LDFLAGS)
foreach(flag ${SAND_CPPFLAGS})
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
foreach(flag ${SAND_CFLAGS})
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag ${SAND_CXXFLAGS})
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${SAND_LDFLAGS})
