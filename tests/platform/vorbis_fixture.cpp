// tests/platform/vorbis_fixture.cpp -- encodes test tones with libvorbisenc and
// decodes files whole with libvorbisfile.
#include "tests/platform/vorbis_fixture.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// Frames handed to the encoder per buffer; the final buffer may be shorter.
constexpr long kChunkFrames = 1024;
// Passed to ov_read as its big-endian flag, so decoded samples come out in host byte order.
constexpr int kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;

float toneSample(long frame, int channel, int rate) {
  const double pitch = channel == 0 ? 440.0 : 660.0;
  // The value is 0.3 + 0.4 sin, which ranges from -0.1 to 0.7 and is 0.3 at frame 0; channel 0
  // uses 440 Hz and every other channel uses 660 Hz.
  return static_cast<float>(0.3 + 0.4 * std::sin(2.0 * M_PI * pitch * frame / rate));
}

void writePage(std::ofstream& out, const ogg_page& page) {
  out.write(reinterpret_cast<const char*>(page.header), page.header_len);
  out.write(reinterpret_cast<const char*>(page.body), page.body_len);
}

// Moves every block the encoder has ready into pages on `out`.
void drainEncoder(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream,
                  std::ofstream& out) {
  ogg_page page;
  ogg_packet packet;
  // Blocks come out one at a time. Each can yield zero or more packets, and pageout emits only
  // full pages, so the remainder waits for a later call or the final flush.
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page) != 0) {
        writePage(out, page);
      }
    }
  }
}

}  // namespace

void writeToneFile(const std::string& path, int rate, int channels, long frames) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, 0.5f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::ofstream out(path, std::ios::binary);
  ogg_packet headers[3];
  // The three header packets go in first and are flushed so their pages end before any audio
  // packet is paged.
  vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
  for (ogg_packet& header : headers) {
    ogg_stream_packetin(&stream, &header);
  }
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) {
    writePage(out, page);
  }

  for (long first = 0; first < frames; first += kChunkFrames) {
    const long count = std::min(kChunkFrames, frames - first);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
    for (int channel = 0; channel < channels; ++channel) {
      for (long i = 0; i < count; ++i) {
        buffer[channel][i] = toneSample(first + i, channel, rate);
      }
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    drainEncoder(dsp, block, stream, out);
  }
  // Writing zero frames marks the end of the input, so the encoder releases its last blocks; the
  // flush then writes the final partial page.
  vorbis_analysis_wrote(&dsp, 0);
  drainEncoder(dsp, block, stream, out);
  while (ogg_stream_flush(&stream, &page) != 0) {
    writePage(out, page);
  }

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
}

std::vector<int16_t> decodeToStereo(const std::string& path) {
  std::vector<int16_t> stereo;
  OggVorbis_File file;
  // Any nonzero result means the file could not be opened, and the result is then empty.
  if (ov_fopen(path.c_str(), &file) != 0) {
    return stereo;
  }
  const int channels = ov_info(&file, -1)->channels;
  int16_t samples[4096];
  int link = 0;
  long bytes;
  // Asks for 2-byte signed samples. The loop stops when ov_read returns 0 at the end or a negative
  // value on an error.
  while ((bytes = ov_read(&file, reinterpret_cast<char*>(samples), sizeof samples, kBigEndian, 2, 1,
                          &link)) > 0) {
    const long count = bytes / 2;
    // Keeps the first and last channel of each frame; for mono both are channel 0, giving equal
    // sides.
    for (long i = 0; i < count; i += channels) {
      stereo.push_back(samples[i]);
      stereo.push_back(samples[i + channels - 1]);
    }
  }
  ov_clear(&file);
  return stereo;
}
