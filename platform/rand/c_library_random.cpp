// platform/rand/c_library_random.cpp -- the desktop C library's rand() sequence.
#include "platform/rand/c_library_random.h"

namespace {
constexpr int kDiscarded = 310;  // results thrown away after seeding
}  // namespace

void CLibraryRandom::seed_(uint32_t seed) {
  // A seed of 0 would leave every word 0.
  int64_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
  ring_[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < kDegree; ++i) {
    // 16807 * word mod (2^31 - 1) by Schrage's method, as signed 32-bit words.
    const int64_t hi = word / 127773;
    const int64_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) {
      word += 2147483647;
    }
    ring_[i] = static_cast<uint32_t>(word);
  }
  // r[31..33] repeat r[0..2], which already sit in their slots.
  index_ = kSeparation;
  for (int k = 0; k < kDiscarded; ++k) {
    next();
  }
}

int32_t CLibraryRandom::next() {
  uint32_t& slot = ring_[index_];
  slot += ring_[(index_ + kDegree - kSeparation) % kDegree];
  index_ = (index_ + 1) % kDegree;
  return static_cast<int32_t>(slot >> 1);
}
