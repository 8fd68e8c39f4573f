// platform/sound/sound.cpp -- the FSOUND_* calls over an audio output
// (platform/sound/stream.h), with a monotonic clock in its place when no
// output opened, and the position query.
#include "platform/sound.h"

#include <memory>

#include "platform/sound/stream.h"

namespace {

constexpr float kVersion = 3.75f;
constexpr int kDefaultRate = 44100;  // Hz

void startSilent(FSOUND_STREAM& stream, int loopCount) {
  stream.onDevice = false;
  stream.silentLoopCount = loopCount;
  stream.silentStartUs = monotonicMicros();
}

int64_t silentTrackUs(const FSOUND_STREAM& stream) {
  return framesToUs(stream.decoder.trackFrames(), stream.decoder.sourceRate());
}

}  // namespace

float FSOUND_GetVersion() {
  return kVersion;
}

bool FSOUND_Init(int mixRate, int, unsigned int) {
  return openOutput(mixRate > 0 ? mixRate : kDefaultRate);
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* path, unsigned int mode, int, int) {
  auto stream = std::make_unique<FSOUND_STREAM>();
  if (!stream->decoder.open(path)) {
    return nullptr;
  }
  stream->mode = mode;
  return stream.release();
}

bool FSOUND_Stream_SetMode(FSOUND_STREAM* stream, unsigned int mode) {
  if (stream == nullptr) {
    return false;
  }
  stream->mode = mode;
  return true;
}

bool FSOUND_Stream_SetLoopCount(FSOUND_STREAM* stream, int count) {
  if (stream == nullptr) {
    return false;
  }
  stream->loopCount = count < 0 ? -1 : count;
  return true;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
  if (stream == nullptr) {
    return -1;
  }
  FSOUND_Stream_Stop(stream);
  const int loopCount = (stream->mode & FSOUND_LOOP_NORMAL) != 0 ? stream->loopCount : 0;
  if (outputReady()) {
    startOnOutput(*stream, loopCount);
  } else {
    startSilent(*stream, loopCount);
  }
  stream->playing = true;
  return channel >= 0 ? channel : 0;
}

int32_t FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
  if (stream == nullptr || !stream->playing) {
    return 0;
  }
  const int64_t nowUs = monotonicMicros();
  const int64_t positionUs =
      stream->onDevice ? stream->reported.admit(outputPosition(*stream, nowUs))
                       : silentPositionUs(nowUs - stream->silentStartUs, silentTrackUs(*stream),
                                          stream->silentLoopCount);
  return static_cast<int32_t>(positionUs / 1000);
}

bool FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
  if (stream == nullptr) {
    return false;
  }
  stopOnOutput(*stream);
  stream->playing = false;
  return true;
}
