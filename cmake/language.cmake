# The C++ every build of the demo is written in: C++17, without compiler
# extensions, so that the desktop, browser and Windows compilers agree.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
