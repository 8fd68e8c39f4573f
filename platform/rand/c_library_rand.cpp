// platform/rand/c_library_rand.cpp -- rand() and srand() for the builds whose
// C library has another generator (the browser's, Windows'), in place of its
// own, so the sand takes the same permutation everywhere.
#include <cstdlib>

#include "platform/rand/c_library_random.h"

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
