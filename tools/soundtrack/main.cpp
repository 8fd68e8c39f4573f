// soundtrack -- composes, synthesises and encodes the demo's music: one
// seamless loop of 56 bars of 2107 ms, with a strong downbeat on every
// multiple of 2107 ms where the sand simulation pulses the camera.
//
//   soundtrack OUTPUT.ogg
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/soundtrack/encoder.h"
#include "tools/soundtrack/mixer.h"
#include "tools/soundtrack/score.h"

namespace {

double toDbfs(double amplitude) {
  return 20.0 * std::log10(amplitude);
}

// Peak of the whole loop and RMS of the full groove (bars 4 to 43), in dBFS.
void printLevels(const StereoBuffer& loop) {
  double peak = 0.0, sumSquares = 0.0;
  for (int64_t i = 0; i < loop.frames(); ++i) {
    peak = std::max({peak, double(std::fabs(loop.left[i])), double(std::fabs(loop.right[i]))});
  }
  const int64_t from = stepToSample(4 * kStepsPerBar), to = stepToSample(44 * kStepsPerBar);
  for (int64_t i = from; i < to; ++i) {
    sumSquares += double(loop.left[i]) * loop.left[i] + double(loop.right[i]) * loop.right[i];
  }
  std::printf("peak %.2f dBFS, groove RMS %.2f dBFS\n", toDbfs(peak),
              toDbfs(std::sqrt(sumSquares / (2.0 * double(to - from)))));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundtrack OUTPUT.ogg\n");
    return 2;
  }
  const StereoBuffer loop = renderLoop(composeScore());
  printLevels(loop);
  if (!writeOggVorbis(argv[1], loop)) {
    std::fprintf(stderr, "soundtrack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
