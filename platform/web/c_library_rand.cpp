// platform/web/c_library_rand.cpp -- the browser build's rand() and srand(),
// in place of its C library's own, so the sand takes the desktop's permutation.
#include <cstdlib>

#include "platform/web/c_library_random.h"

namespace {
CLibraryRandom generator;  // unseeded rand() runs the sequence of srand(1)
}  // namespace

extern "C" {

void srand(unsigned seed) {
  generator.seed(seed);
}

int rand() {
  return generator.next();
}

}  // extern "C"
