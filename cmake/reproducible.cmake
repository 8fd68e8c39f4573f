# What makes two builds of the same sources give the same bytes, for every
# build of the demo (the desktop's, the browser's and the Windows one):
# the file paths the compiler writes (debug information, __FILE__) are taken
# relative to the source folder, so that a build in another folder, or by
# another user, writes the same ones. SAND_ROOT is the source root.
include_guard(GLOBAL)
add_compile_options(-ffile-prefix-map=${SAND_ROOT}=.)
