// platform/windows/binary_output.cpp -- linked into the Windows console tools
// (sandsim.exe): standard output in binary mode from start-up, so that they
// end lines with "\n" alone and write the very bytes the Linux tools write.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const int binaryOutput = _setmode(_fileno(stdout), _O_BINARY);

}  // namespace
