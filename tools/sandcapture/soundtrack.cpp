// tools/sandcapture/soundtrack.cpp -- the music as a WAV file.
#include "tools/sandcapture/soundtrack.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/sound/stream_decoder.h"

namespace {

constexpr int kChunkFrames = 4096;
constexpr int kWavHeaderBytes = 44;

// Low byte first, as WAV wants on any host: 0x1234 in 2 bytes gives 0x34 then 0x12.
void putLittle(std::vector<unsigned char>& out, uint32_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) {
    out.push_back(static_cast<unsigned char>(value >> (8 * b)));
  }
}

std::vector<unsigned char> wavHeader(int64_t frames) {
  // Two 16-bit channels, so one stereo frame takes 4 bytes.
  const uint32_t blockAlign = 2 * sizeof(int16_t);
  // The longest capture, 3600 s, is 3600 * 44100 * 4 = 635,040,000 bytes, which fits in 32 bits.
  const uint32_t dataBytes = static_cast<uint32_t>(frames * blockAlign);
  std::vector<unsigned char> header;
  header.reserve(kWavHeaderBytes);
  for (char c : {'R', 'I', 'F', 'F'})
    header.push_back(c);
  // The RIFF size counts all bytes after its own 8: "WAVE" (4), the format chunk (24) and the data
  // chunk's header (8) make the 36.
  putLittle(header, 36 + dataBytes, 4);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
    header.push_back(c);
  putLittle(header, 16, 4);  // size of the format chunk
  putLittle(header, 1, 2);   // PCM
  putLittle(header, 2, 2);   // channels
  putLittle(header, kSoundRate, 4);
  // 44100 * 4 = 176,400 bytes a second.
  putLittle(header, kSoundRate * blockAlign, 4);  // bytes per second
  putLittle(header, blockAlign, 2);
  putLittle(header, 16, 2);  // bits per sample
  for (char c : {'d', 'a', 't', 'a'})
    header.push_back(c);
  putLittle(header, dataBytes, 4);
  return header;
}

// Closes the file on the early returns; the normal path closes it itself to see the result.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool writeSoundtrackWav(StreamDecoder& decoder, const std::string& path, int64_t frames) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    return false;
  }
  const std::vector<unsigned char> header = wavHeader(frames);
  bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
  decoder.restart(-1, kSoundRate);
  // StereoFrame is two little-endian int16 on every machine this builds for.
  std::vector<StereoFrame> chunk(kChunkFrames);
  // Full chunks, then the rest: 10,000 frames go out as 4096, 4096 and 1808. The first failed
  // write stops the loop.
  for (int64_t done = 0; written && done < frames;) {
    const int count = static_cast<int>(std::min<int64_t>(kChunkFrames, frames - done));
    decoder.render(chunk.data(), count);
    written = std::fwrite(chunk.data(), sizeof(StereoFrame), count, file.get()) == size_t(count);
    done += count;
  }
  // release() keeps the deleter from closing a second time; fclose's result counts, since buffered
  // data reaches the file only then.
  return std::fclose(file.release()) == 0 && written;
}
