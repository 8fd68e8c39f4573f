// A spy on the SDL video calls of the real start-up, linked into test builds
// of main with --wrap: every call goes on to SDL, and when FAKE_VIDEO_LOG
// names a file it is logged there with its arguments. With
// FAKE_VIDEO_QUERY_FAILS set, SDL_GetVideoInfo fails as SDL's own does. The
// first buffer swap asks SDL to quit, so a run ends after one frame through
// the demo's own exit path.
//
// With FAKE_VIDEO_ESCAPE_AT_MS or FAKE_VIDEO_ESCAPE_AFTER_FRAMES set, the spy
// instead presses Escape at the first swap where the simulation has reached
// that music time, or after that many frames, and logs (in place of the
// swaps) how far the run got and how many grains left their start cells.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "sim/grain_field.h"
#include "sim/music_clock.h"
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

// Where every grain lay when the scene was built: cursor hidden, music not yet playing.
Grain startGrains[kGrainCount];

long environmentNumber(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtol(value, nullptr, 10) : -1;
}

int grainsMoved() {
  int moved = 0;
  for (int g = 0; g < kGrainCount; ++g) {
    moved += grains[g].x != startGrains[g].x || grains[g].y != startGrains[g].y;
  }
  return moved;
}

void push(Uint8 type, SDLKey key = SDLK_UNKNOWN) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

// Escape mode: true once the swap has been handled here.
bool escapeWhenDue() {
  static const long atMs = environmentNumber("FAKE_VIDEO_ESCAPE_AT_MS");
  static const long afterFrames = environmentNumber("FAKE_VIDEO_ESCAPE_AFTER_FRAMES");
  static long frames = 0;
  static bool pressed = false;
  if (atMs < 0 && afterFrames < 0) {
    return false;
  }
  ++frames;
  const bool due = (atMs >= 0 && simTimeMs >= atMs) || (afterFrames >= 0 && frames >= afterFrames);
  if (due && !pressed) {
    logCall(kLog, "Escape after %ld frames at %d ms, %d grains moved", frames, simTimeMs,
            grainsMoved());
    push(SDL_KEYDOWN, SDLK_ESCAPE);
    pressed = true;
  }
  return true;
}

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
void __real_SDL_WM_SetCaption(const char* title, const char* icon);
int __real_SDL_ShowCursor(int toggle);
void __real_SDL_GL_SwapBuffers();
void __real_SDL_Quit();

int __wrap_SDL_Init(Uint32 flags) {
  const char* sync = std::getenv("SDL12COMPAT_SYNC_TO_VBLANK");
  logCall(kLog, "SDL_Init 0x%X, sync to vblank %s", flags, sync != nullptr ? sync : "unset");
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

void __wrap_SDL_WM_SetCaption(const char* title, const char* icon) {
  logCall(kLog, "SDL_WM_SetCaption %s, icon %s", title, icon != nullptr ? icon : "none");
  __real_SDL_WM_SetCaption(title, icon);
}

int __wrap_SDL_ShowCursor(int toggle) {
  logCall(kLog, "SDL_ShowCursor %d", toggle);
  std::copy(grains, grains + kGrainCount, startGrains);
  return __real_SDL_ShowCursor(toggle);
}

void __wrap_SDL_GL_SwapBuffers() {
  __real_SDL_GL_SwapBuffers();
  if (escapeWhenDue()) {
    return;
  }
  const bool hidden = __real_SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
  logCall(kLog, "SDL_GL_SwapBuffers, cursor %s", hidden ? "hidden" : "shown");
  static bool quitAsked = false;
  if (!quitAsked) {
    push(SDL_QUIT);
    quitAsked = true;
  }
}

void __wrap_SDL_Quit() {
  logCall(kLog, "SDL_Quit");
  __real_SDL_Quit();
}

}  // extern "C"
