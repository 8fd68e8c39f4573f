// The Linux C library's rand() sequence, reproduced: the grain field's
// shuffle draws from rand(), and the browser's and Windows' C libraries have
// other generators, which would give the sand another permutation. Those
// builds route their rand() and srand() here; native builds test it against
// the real thing.
#pragma once

#include <cstdint>

// The additive feedback generator r[i] = r[i-31] + r[i-3] (mod 2^32), seeded
// through r[i] = 16807 r[i-1] mod (2^31 - 1) and run 310 steps before its
// first result; each result is r[i] >> 1, in 0..2^31 - 1.
class CLibraryRandom {
 public:
  explicit CLibraryRandom(uint32_t seed = 1) { seed_(seed); }
  void seed(uint32_t seed) { seed_(seed); }
  int32_t next();

 private:
  static constexpr int kDegree = 31;
  static constexpr int kSeparation = 3;
  void seed_(uint32_t seed);

  uint32_t ring_[kDegree];  // r[i] lives in slot i mod 31
  uint32_t index_ = 0;      // slot of the next value, i mod 31
};
