// platform/audio_tuning.cpp -- Linux: SDL's audio thread already runs at the
// priority the system grants it, so a buffer of 46 ms is ample; the decoding
// thread asks for a lower nice value, which root or a raised RLIMIT_NICE grant.
#include "platform/audio_tuning.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kFeedingNice = -10;

}  // namespace

uint16_t deviceBufferFrames() {
  return 2048;
}

// Under the 1.2 compatibility layer, SDL 2's sound server output keeps one
// buffer queued on the server and asks for the next once half of it has
// played (measured with the server's own latency report: 43 ms queued on
// average behind 46 ms buffers). Its other outputs play one buffer while the
// next waits.
int64_t queuedAtCallbackUs(const char* driver, int64_t bufferUs) {
  return std::strcmp(driver, "pulseaudio") == 0 ? bufferUs / 2 : bufferUs;
}

void raiseFeedingThreadPriority() {
  // Fails with EACCES for an ordinary user without a nice limit: nothing to do then.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kFeedingNice);
}
