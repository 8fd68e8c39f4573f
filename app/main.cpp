// app/main.cpp -- start-up: the command line, sound check, music stream,
// the GL mode (full screen, or a window), the scene, then the frame loop
// until the user quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/demo.h"
#include "app/options.h"
#include "platform/data_folder.h"
#include "platform/failure_exit.h"
#include "platform/library_noise.h"
#include "platform/vsync.h"

namespace {

// With no display SDL falls back to a driver that shows nothing, and the demo
// would run unseen. That is only wanted when SDL_VIDEODRIVER asked for it.
// The driver's name when it is such a fallback, else null.
const char* unaskedDriverWithoutScreen() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && asked[0] != '\0') {
    return nullptr;
  }
  static char name[32];
  const char* driver = SDL_VideoDriverName(name, sizeof name);
  if (driver == nullptr) {
    return nullptr;
  }
  const bool screenless =
      std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  return screenless ? driver : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const DemoArguments parsed = parseDemoArguments(argc, argv);
  switch (parsed.outcome) {
    case DemoArguments::Outcome::kHelp:
      std::fputs(formatUsage(demoUsage()).c_str(), stdout);
      return 0;
    case DemoArguments::Outcome::kVersion:
      std::printf("sanddemo %s\n", kDemoVersion);
      return 0;
    case DemoArguments::Outcome::kRefused:
      std::fprintf(stderr, "sanddemo: %s\n%s", parsed.problem.c_str(),
                   formatUsage(demoUsage()).c_str());
      return 2;
    case DemoArguments::Outcome::kRun:
      break;
  }
  enterDataFolder(kSandPictureFile);
  askVsyncBeforeVideo(parsed.options.vsync);
  holdBackLibraryNoise();

  if (FSOUND_GetVersion() < kRequiredSoundLibraryVersion) {
    std::printf(
        "Error : You are using the wrong FMOD DLL version!  You should be using FMOD %.02f\n",
        static_cast<double>(kRequiredSoundLibraryVersion));
    exitWithFailure();
  }
  openMusic();

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
    failVideo("Video initialization failed: %s\n");
  }
  if (const char* driver = unaskedDriverWithoutScreen()) {
    SDL_SetError(
        "no display to show the demo on (SDL could only start its %s driver, which "
        "draws nowhere)",
        driver);
    failVideo("Video initialization failed: %s\n");
  }
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  if (info == nullptr) {
    failVideo("Video query failed: %s\n");
  }
  const int depth = info->vfmt->BitsPerPixel;
  requestGlAttributes(kScreenColorBits);
  askVsyncWithGlAttributes(parsed.options.vsync);
  // Named before the window opens, so window lists and tools find it by name.
  SDL_WM_SetCaption(kWindowTitle, nullptr);
  const Uint32 mode = parsed.options.window ? SDL_OPENGL : SDL_FULLSCREEN | SDL_OPENGL;
  if (SDL_SetVideoMode(kScreenWidth, kScreenHeight, depth, mode) == nullptr) {
    failVideo("Video mode set failed: %s\n");
  }

  initScene(kScreenWidth, kScreenHeight);
  SDL_ShowCursor(0);
  FSOUND_Stream_Play(0, musicStream);
  for (;;) {
    pollEvents();
    drawFrame();
  }
}
