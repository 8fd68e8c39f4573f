// The capture's two clocks and its sound. A frame's music position and timer
// value follow from its number alone, the music position wrapping at the end
// of the track as the player wraps it; the sound is the music rendered by the
// player's own decoder, looped as the demo loops it, into a WAV file.
#pragma once

#include <cstdint>
#include <string>

class StreamDecoder;

constexpr int kSoundRate = 44100;  // Hz, stereo 16-bit: what the demo plays at

// Playing time of one pass of the track, in microseconds.
int64_t trackMicros(const StreamDecoder& decoder);

// Music position (ms) that frame `frame` of a capture at `fps` sees.
int32_t musicTimeAt(int64_t frame, int fps, int64_t trackUs);

// Millisecond timer value that frame `frame` sees: floor(frame * 1000 / fps).
uint32_t timerAt(int64_t frame, int fps);

// Writes `frames` frames of the looping music, from its start, as a 44100 Hz
// stereo 16-bit WAV file. False when the file cannot be written.
bool writeSoundtrackWav(StreamDecoder& decoder, const std::string& path, int64_t frames);
