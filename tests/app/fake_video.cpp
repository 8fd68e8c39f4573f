// A spy on the SDL video calls of the real start-up, linked into the test
// build of main with --wrap: every call goes on to SDL, and when
// FAKE_VIDEO_LOG names a file it is logged there with its arguments. With
// FAKE_VIDEO_QUERY_FAILS set, SDL_GetVideoInfo fails as SDL's own does. The
// first buffer swap asks SDL to quit, so a run ends after one frame through
// the demo's own exit path.
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "tests/app/call_log.h"

namespace {

constexpr const char* kLog = "FAKE_VIDEO_LOG";

#define NAMED(attribute) \
  { attribute, #attribute }
const struct {
  SDL_GLattr attribute;
  const char* name;
} kAttributeNames[] = {
    NAMED(SDL_GL_RED_SIZE),
    NAMED(SDL_GL_GREEN_SIZE),
    NAMED(SDL_GL_BLUE_SIZE),
    NAMED(SDL_GL_ALPHA_SIZE),
    NAMED(SDL_GL_BUFFER_SIZE),
    NAMED(SDL_GL_DOUBLEBUFFER),
    NAMED(SDL_GL_DEPTH_SIZE),
    NAMED(SDL_GL_STENCIL_SIZE),
    NAMED(SDL_GL_ACCUM_RED_SIZE),
    NAMED(SDL_GL_ACCUM_GREEN_SIZE),
    NAMED(SDL_GL_ACCUM_BLUE_SIZE),
    NAMED(SDL_GL_ACCUM_ALPHA_SIZE),
    NAMED(SDL_GL_STEREO),
    NAMED(SDL_GL_MULTISAMPLEBUFFERS),
    NAMED(SDL_GL_MULTISAMPLESAMPLES),
    NAMED(SDL_GL_ACCELERATED_VISUAL),
    NAMED(SDL_GL_SWAP_CONTROL),
};
#undef NAMED

std::string attributeName(SDL_GLattr attribute) {
  for (const auto& named : kAttributeNames) {
    if (named.attribute == attribute) {
      return named.name;
    }
  }
  return std::to_string(attribute);
}

}  // namespace

extern "C" {

int __real_SDL_Init(Uint32 flags);
const SDL_VideoInfo* __real_SDL_GetVideoInfo();
int __real_SDL_GL_SetAttribute(SDL_GLattr attribute, int value);
SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
int __real_SDL_ShowCursor(int toggle);
void __real_SDL_GL_SwapBuffers();
void __real_SDL_Quit();

int __wrap_SDL_Init(Uint32 flags) {
  logCall(kLog, "SDL_Init 0x%X", flags);
  return __real_SDL_Init(flags);
}

const SDL_VideoInfo* __wrap_SDL_GetVideoInfo() {
  if (std::getenv("FAKE_VIDEO_QUERY_FAILS") != nullptr) {
    logCall(kLog, "SDL_GetVideoInfo fails");
    SDL_SetError("no video information (test double)");
    return nullptr;
  }
  logCall(kLog, "SDL_GetVideoInfo");
  return __real_SDL_GetVideoInfo();
}

int __wrap_SDL_GL_SetAttribute(SDL_GLattr attribute, int value) {
  logCall(kLog, "SDL_GL_SetAttribute %s %d", attributeName(attribute).c_str(), value);
  return __real_SDL_GL_SetAttribute(attribute, value);
}

// The depth is logged as "desktop depth" when it is the display's own.
SDL_Surface* __wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
  const SDL_VideoInfo* info = __real_SDL_GetVideoInfo();
  const std::string depth = info != nullptr && info->vfmt->BitsPerPixel == bpp
                                ? "desktop depth"
                                : "depth " + std::to_string(bpp);
  logCall(kLog, "SDL_SetVideoMode %d %d %s 0x%X", width, height, depth.c_str(), flags);
  return __real_SDL_SetVideoMode(width, height, bpp, flags);
}

int __wrap_SDL_ShowCursor(int toggle) {
  logCall(kLog, "SDL_ShowCursor %d", toggle);
  return __real_SDL_ShowCursor(toggle);
}

void __wrap_SDL_GL_SwapBuffers() {
  const bool hidden = __real_SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
  logCall(kLog, "SDL_GL_SwapBuffers, cursor %s", hidden ? "hidden" : "shown");
  __real_SDL_GL_SwapBuffers();
  static bool quitAsked = false;
  if (!quitAsked) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    quitAsked = true;
  }
}

void __wrap_SDL_Quit() {
  logCall(kLog, "SDL_Quit");
  __real_SDL_Quit();
}

}  // extern "C"
