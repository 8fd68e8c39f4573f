// The capture's sound: the music rendered by the player's own decoder, looped
// as the demo loops it, into a WAV file. The frames' clocks are the frame
// seam's (platform/frame_clock.h).
#pragma once

#include <cstdint>
#include <string>

class StreamDecoder;

constexpr int kSoundRate = 44100;  // Hz, stereo 16-bit: what the demo plays at

// Writes `frames` frames of the looping music, from its start, as a 44100 Hz
// stereo 16-bit WAV file. False when the file cannot be written.
bool writeSoundtrackWav(StreamDecoder& decoder, const std::string& path, int64_t frames);
