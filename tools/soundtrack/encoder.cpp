// encoder.cpp -- libvorbisenc in variable bit rate, packed into Ogg pages.
#include "tools/soundtrack/encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kQuality = 0.5f;        // "quality 5", about 160 kbit/s for stereo
constexpr int kStreamSerial = 5060605;  // fixed, so that two runs give the same bytes
constexpr int64_t kChunkFrames = 4096;

struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  FILE* file;
  bool ok = true;
};

void writePage(Encoder& enc, const ogg_page& page) {
  enc.ok =
      enc.ok && std::fwrite(page.header, 1, page.header_len, enc.file) == size_t(page.header_len);
  enc.ok = enc.ok && std::fwrite(page.body, 1, page.body_len, enc.file) == size_t(page.body_len);
}

void writeHeaders(Encoder& enc) {
  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&enc.dsp, &enc.comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&enc.stream, &identification);
  ogg_stream_packetin(&enc.stream, &comments);
  ogg_stream_packetin(&enc.stream, &codebooks);
  // Audio starts on a page of its own, as decoders expect.
  ogg_page page;
  while (ogg_stream_flush(&enc.stream, &page) != 0)
    writePage(enc, page);
}

// Encodes whatever the encoder holds ready and writes the pages it fills.
void drain(Encoder& enc) {
  ogg_packet packet;
  ogg_page page;
  while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
    vorbis_analysis(&enc.block, nullptr);
    vorbis_bitrate_addblock(&enc.block);
    while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) != 0) {
      ogg_stream_packetin(&enc.stream, &packet);
      while (ogg_stream_pageout(&enc.stream, &page) != 0)
        writePage(enc, page);
    }
  }
}

void writeAudio(Encoder& enc, const StereoBuffer& audio) {
  for (int64_t at = 0; at < audio.frames(); at += kChunkFrames) {
    const int64_t count = std::min(kChunkFrames, audio.frames() - at);
    float** channels = vorbis_analysis_buffer(&enc.dsp, int(count));
    std::copy(audio.left.begin() + at, audio.left.begin() + at + count, channels[0]);
    std::copy(audio.right.begin() + at, audio.right.begin() + at + count, channels[1]);
    vorbis_analysis_wrote(&enc.dsp, int(count));
    drain(enc);
  }
  // End of stream: the last page's granule position is the exact frame count.
  vorbis_analysis_wrote(&enc.dsp, 0);
  drain(enc);
  ogg_page page;
  while (ogg_stream_flush(&enc.stream, &page) != 0)
    writePage(enc, page);
}

}  // namespace

bool writeOggVorbis(const std::string& path, const StereoBuffer& audio) {
  Encoder enc;
  enc.file = std::fopen(path.c_str(), "wb");
  if (enc.file == nullptr)
    return false;
  vorbis_info_init(&enc.info);
  if (vorbis_encode_init_vbr(&enc.info, kChannels, kSampleRate, kQuality) != 0) {
    vorbis_info_clear(&enc.info);
    std::fclose(enc.file);
    return false;
  }
  vorbis_comment_init(&enc.comment);
  vorbis_analysis_init(&enc.dsp, &enc.info);
  vorbis_block_init(&enc.dsp, &enc.block);
  ogg_stream_init(&enc.stream, kStreamSerial);

  writeHeaders(enc);
  writeAudio(enc, audio);

  ogg_stream_clear(&enc.stream);
  vorbis_block_clear(&enc.block);
  vorbis_dsp_clear(&enc.dsp);
  vorbis_comment_clear(&enc.comment);
  vorbis_info_clear(&enc.info);
  return std::fclose(enc.file) == 0 && enc.ok;
}
