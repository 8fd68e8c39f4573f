// platform/sound/sound.cpp -- the FSOUND_* calls over an audio output
// (platform/sound/stream.h), with a monotonic clock in its place when no
// output opened or while it has stalled, the position query, and the lines
// the layer prints on standard error: no device at the first playback, a
// music file cut short or damaged, a device that stopped playing.
#include "platform/sound.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/sound/stream.h"

namespace {

constexpr float kVersion = 3.75f;
constexpr int kDefaultRate = 44100;  // Hz

int outputRate = kDefaultRate;
bool outputTried = false;  // since FSOUND_Init: the device opens at the first playback
const char* openProblem = "";

// Opens the device the first time something plays, so that a demo that
// stops before then (no display, say) prints nothing about sound.
void tryOutput() {
  if (outputTried) {
    return;
  }
  outputTried = true;
  if (!openOutput(outputRate)) {
    const std::string reason = SDL_GetError();
    std::fprintf(stderr, "No audio device could be opened%s; the music plays silently\n",
                 reason.empty() ? "" : (" (" + reason + ")").c_str());
  }
}

// One line for a music file that is cut short or damaged, the first time it
// is known; playback goes on with what decodes.
void tellFileProblem(FSOUND_STREAM& stream) {
  if (stream.toldFileProblem) {
    return;
  }
  const StreamDecoder& decoder = stream.decoder;
  if (decoder.cutShort()) {
    std::fprintf(stderr, "Music \"%s\" is cut short after %.1f s; the music plays what there is\n",
                 stream.path.c_str(),
                 static_cast<double>(decoder.trackFrames()) / decoder.sourceRate());
  } else if (decoder.damaged()) {
    std::fprintf(stderr,
                 "Music \"%s\" is damaged: part of it cannot be decoded; the music plays what "
                 "there is\n",
                 stream.path.c_str());
  } else {
    return;
  }
  stream.toldFileProblem = true;
}

void startSilent(FSOUND_STREAM& stream, int loopCount) {
  stream.onDevice = false;
  stream.silentLoopCount = loopCount;
  stream.silentStartUs = playbackClock();
}

int64_t silentTrackUs(const FSOUND_STREAM& stream) {
  return framesToUs(stream.decoder.trackFrames(), stream.decoder.sourceRate());
}

// The position heard from the output, or carried on in real time while the
// device has stopped asking for buffers, and after it asks again until the
// first buffer rendered from where the position was carried to is heard.
int64_t devicePositionUs(FSOUND_STREAM& stream, int64_t nowUs) {
  const StampPair stamps = outputStamps(stream, nowUs);
  const BufferStamp& heard = stampHeardAt(stamps, nowUs);
  if (!stalledAt(heard, nowUs)) {
    return stream.reported.admit(positionAt(heard, nowUs));
  }
  if (!stream.toldStall) {
    stream.toldStall = true;
    std::fputs(
        "The audio device stopped playing; the music's position carries on in real time until it "
        "plays again\n",
        stderr);
  }
  return stream.reported.admit(carriedPosition(heard, nowUs, stream.plan));
}

}  // namespace

float FSOUND_GetVersion() {
  return kVersion;
}

// Output is ready to be tried: the device opens at the first playback.
bool FSOUND_Init(int mixRate, int, unsigned int) {
  closeOutput();
  outputRate = mixRate > 0 ? mixRate : kDefaultRate;
  outputTried = false;
  return true;
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* path, unsigned int mode, int, int) {
  auto stream = std::make_unique<FSOUND_STREAM>();
  if (!stream->decoder.open(path)) {
    openProblem = stream->decoder.refusal() == StreamRefusal::kNoSound
                      ? "is cut short or damaged before its first sound"
                      : "is not an Ogg Vorbis file";
    return nullptr;
  }
  openProblem = "";
  stream->path = path;
  stream->mode = mode;
  return stream.release();
}

const char* streamOpenProblem() {
  return openProblem;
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
  tryOutput();
  tellFileProblem(*stream);
  const int loopCount = (stream->mode & FSOUND_LOOP_NORMAL) != 0 ? stream->loopCount : 0;
  if (outputReady()) {
    startOnOutput(*stream, loopCount);
  } else {
    startSilent(*stream, loopCount);
  }
  stream->toldStall = false;
  stream->playing = true;
  return channel >= 0 ? channel : 0;
}

int32_t FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
  if (stream == nullptr || !stream->playing) {
    return 0;
  }
  tellFileProblem(*stream);
  const int64_t nowUs = playbackClock();
  const int64_t positionUs =
      stream->onDevice ? devicePositionUs(*stream, nowUs)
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
