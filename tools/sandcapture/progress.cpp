// tools/sandcapture/progress.cpp -- progress bar and progress lines.
#include "tools/sandcapture/progress.h"

#include <unistd.h>

#include <cinttypes>
#include <string>

namespace {

// Cells of the bar, filled in proportion to frames done and truncated: 150 of 600 frames gives 150
// * 30 / 600 = 7 cells of '#'.
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// "m:ss" of whole seconds, for the time left.
std::string minutesSeconds(double seconds) {
  // Rounds to the nearest second before splitting, so 89.6 s becomes 90 and prints as "1:30".
  const int64_t whole = static_cast<int64_t>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ":%02d", whole / 60, static_cast<int>(whole % 60));
  return text;
}

}  // namespace

ProgressReport::ProgressReport(std::FILE* out, int64_t totalFrames)
    : out_(out),
      total_(totalFrames),
      terminal_(isatty(fileno(out)) != 0),
      start_(Clock::now()),
      lastDrawn_(start_) {}

void ProgressReport::frameDone(int64_t framesDone) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The final frame is drawn whatever the interval, so a terminal's bar always ends full and with
  // its newline.
  const bool last = framesDone == total_;
  if (terminal_) {
    if (last || now - lastDrawn_ >= kRedrawInterval) {
      lastDrawn_ = now;
      drawBar(framesDone, seconds);
    }
    return;
  }
  // Truncated tenths: 599 of 600 frames is still 9, so the tenth line comes only with frame 600. A
  // jump over several tenths prints one line, not one for each.
  const int tenths = static_cast<int>(framesDone * 10 / total_);
  if (tenths > tenthsReported_) {
    tenthsReported_ = tenths;
    printLine(framesDone, seconds);
  }
}

void ProgressReport::drawBar(int64_t framesDone, double seconds) {
  // Guards the first call, when no time may have passed: the rate and the time left then show as
  // zero.
  const double fps = seconds > 0 ? framesDone / seconds : 0;
  const double left = fps > 0 ? (total_ - framesDone) / fps : 0;
  const int filled = static_cast<int>(framesDone * kBarWidth / total_);
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '-');
  std::fprintf(out_, "\r[%s] %" PRId64 "/%" PRId64 " frames  %.1f fps  %s left ", bar.c_str(),
               framesDone, total_, fps, minutesSeconds(left).c_str());
  // Ends the bar's line once, at the last frame, so later output starts on a fresh line.
  if (framesDone == total_) {
    std::fputc('\n', out_);
  }
  std::fflush(out_);
}

void ProgressReport::printLine(int64_t framesDone, double seconds) {
  const double fps = seconds > 0 ? framesDone / seconds : 0;
  const double left = fps > 0 ? (total_ - framesDone) / fps : 0;
  std::fprintf(out_, "sandcapture: %" PRId64 "/%" PRId64 " frames (%d%%), %.1f fps, %s left\n",
               framesDone, total_, static_cast<int>(framesDone * 100 / total_), fps,
               minutesSeconds(left).c_str());
  std::fflush(out_);
}
