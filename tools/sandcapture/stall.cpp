// tools/sandcapture/stall.cpp -- the limit on waiting for a stuck child.
#include "tools/sandcapture/stall.h"

#include <cstdlib>

namespace {

// A frame takes well under a second of processor time even at the largest
// size; a minute leaves room for a machine crowded with other work.
constexpr long kStallSeconds = 60;
constexpr long kLongestStallSeconds = 24 * 60 * 60;

}  // namespace

std::chrono::seconds stallLimit() {
  // SANDCAPTURE_STALL_SECONDS is a seam for the tests, which stop a child on
  // purpose and should not wait a minute for the verdict; left out of the
  // usage on purpose.
  static const long seconds = [] {
    const char* text = std::getenv("SANDCAPTURE_STALL_SECONDS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= kLongestStallSeconds ? value : kStallSeconds;
  }();
  return std::chrono::seconds(seconds);
}
