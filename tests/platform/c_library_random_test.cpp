// The browser and Windows builds' rand() must give the Linux C library's
// sequence, or the sand would start in another permutation. Checked against
// the real rand() of the C library these tests link.
#include "platform/rand/c_library_random.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(CLibraryRandom, FollowsTheCLibraryForEverySeedKind) {
  // 1 is the unseeded start state the shuffle uses; 0 and the top bit set
  // take the seeding's special and negative paths.
  for (const unsigned seed : {1u, 0u, 42u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    CLibraryRandom ours(seed);
    for (int draw = 0; draw < 100000; ++draw) {
      ASSERT_EQ(ours.next(), std::rand()) << "draw " << draw;
    }
  }
}

TEST(CLibraryRandom, ReseedingStartsTheSequenceOver) {
  CLibraryRandom random(7);
  const int32_t first = random.next();
  random.next();
  random.seed(7);
  EXPECT_EQ(random.next(), first);
}

}  // namespace
