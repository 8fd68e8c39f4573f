// The sound layer: the few FSOUND_* calls the demo makes to play its looping
// music and read the playback position. Implemented in platform/sound/ over
// libvorbisfile (decoding) and SDL audio (output); a test build may link a
// double in its place. Every call accepts a null stream and then does nothing.
// What goes wrong while the music plays (no audio device at the first
// playback, a music file cut short or damaged, a device that stops playing)
// gets one line on standard error from the layer, and the music goes on as
// well as it can.
#pragma once

#include <cstdint>

// Opaque handle of an open music stream; null when the file could not be opened.
struct FSOUND_STREAM;

// Mode bits the demo passes; only their meaning for this layer is kept.
constexpr unsigned int FSOUND_LOOP_NORMAL = 0x00000002;   // loop from the end back to the start
constexpr unsigned int FSOUND_MPEGACCURATE = 0x00020000;  // accepted and ignored

// The layer's version; the demo needs at least 3.75.
float FSOUND_GetVersion();

// Makes output ready to be tried at `mixRate` Hz, and returns true: the
// device opens when a stream is first played. When none opens then, the
// music plays silently on a real-time clock.
bool FSOUND_Init(int mixRate, int softwareChannels, unsigned int flags);

// Opens an Ogg Vorbis file as a stream, decoded as it plays. Returns null when
// the file is missing, not Ogg Vorbis, or cut short before its first sound.
// `offset` and `length` are ignored.
FSOUND_STREAM* FSOUND_Stream_Open(const char* path, unsigned int mode, int offset, int length);

// Ours, not one of the FSOUND_* calls: why the last FSOUND_Stream_Open
// refused a file that reads, in words to follow the file's name in a line
// ("is not an Ogg Vorbis file", or that it is cut short or damaged before
// its first sound); empty after an open that succeeded.
const char* streamOpenProblem();

// The stream loops only with FSOUND_LOOP_NORMAL in its mode. Mode and loop
// count take effect at the next FSOUND_Stream_Play. False for a null stream.
bool FSOUND_Stream_SetMode(FSOUND_STREAM* stream, unsigned int mode);

// -1 loops without end (the default); n >= 0 plays the track n + 1 times.
bool FSOUND_Stream_SetLoopCount(FSOUND_STREAM* stream, int count);

// Starts playback from the beginning; the device plays one stream at a time,
// so this stops any other on it. Returns the channel, or -1 for a null stream.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);

// Playback position in ms within the current pass, of the sound being heard:
// grows smoothly with playback, falls back to near 0 each time the loop
// starts over, stays at the end of the track once the last pass is over, and
// is 0 for a null or stopped stream. When the device stops asking for sound
// for a while, it goes on in real time, and playback picks up there if the
// device comes back.
int32_t FSOUND_Stream_GetTime(FSOUND_STREAM* stream);

bool FSOUND_Stream_Stop(FSOUND_STREAM* stream);
