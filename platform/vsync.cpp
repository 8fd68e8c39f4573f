// platform/vsync.cpp -- vsync on Linux: sdl12-compat's environment setting.
#include "platform/vsync.h"

#include <cstdlib>

void askVsyncBeforeVideo(bool on) {
  setenv("SDL12COMPAT_SYNC_TO_VBLANK", on ? "1" : "0", 0);
}

void askVsyncWithGlAttributes(bool) {}
