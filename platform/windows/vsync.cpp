// platform/windows/vsync.cpp -- vsync on Windows: SDL 1.2's swap control,
// which it hands to the driver when it makes the GL context.
#include "platform/vsync.h"

#include <SDL.h>

void askVsyncBeforeVideo(bool) {}

void askVsyncWithGlAttributes(bool on) {
  SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, on ? 1 : 0);
}
