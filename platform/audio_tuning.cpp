// platform/audio_tuning.cpp -- Linux: SDL's audio thread already runs at the
// priority the system grants it, so a buffer of 46 ms is ample; the decoding
// thread asks for a lower nice value, which root or a raised RLIMIT_NICE grant.
#include "platform/audio_tuning.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kFeedingNice = -10;

}  // namespace

uint16_t deviceBufferFrames() {
  return 2048;
}

void raiseFeedingThreadPriority() {
  // Fails with EACCES for an ordinary user without a nice limit: nothing to do then.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kFeedingNice);
}
