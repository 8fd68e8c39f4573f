// A test double of the sound layer: reports the version named by
// FAKE_SOUND_VERSION (3.75 when unset), plays nothing, and when FAKE_SOUND_LOG
// names a file appends one line per call so tests can check what start-up and
// the event pump asked of the sound layer, and in which order.
#include <cstdlib>

#include "platform/sound.h"
#include "tests/app/call_log.h"

struct FSOUND_STREAM {};

namespace {

FSOUND_STREAM theStream;

constexpr const char* kLog = "FAKE_SOUND_LOG";

const char* handleName(FSOUND_STREAM* stream) {
  return stream == &theStream ? "stream" : "null";
}

}  // namespace

float FSOUND_GetVersion() {
  const char* version = std::getenv("FAKE_SOUND_VERSION");
  logCall(kLog, "GetVersion");
  return version ? std::strtof(version, nullptr) : 3.75f;
}

bool FSOUND_Init(int mixRate, int softwareChannels, unsigned int flags) {
  logCall(kLog, "Init %d %d %u", mixRate, softwareChannels, flags);
  return true;
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* path, unsigned int mode, int offset, int length) {
  logCall(kLog, "Stream_Open %s 0x%X %d %d", path, mode, offset, length);
  return &theStream;
}

const char* streamOpenProblem() {
  return "is not an Ogg Vorbis file";
}

bool FSOUND_Stream_SetMode(FSOUND_STREAM* stream, unsigned int mode) {
  logCall(kLog, "Stream_SetMode %s %u", handleName(stream), mode);
  return true;
}

bool FSOUND_Stream_SetLoopCount(FSOUND_STREAM* stream, int count) {
  logCall(kLog, "Stream_SetLoopCount %s %d", handleName(stream), count);
  return true;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
  logCall(kLog, "Stream_Play %d %s", channel, handleName(stream));
  return channel;
}

int32_t FSOUND_Stream_GetTime(FSOUND_STREAM*) {
  return 0;
}

bool FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
  logCall(kLog, "Stream_Stop %s", handleName(stream));
  return true;
}
