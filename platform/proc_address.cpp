// platform/proc_address.cpp -- entry point lookup through SDL's GL loader.
#include "platform/proc_address.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstring>

namespace {

// SDL 1.2 cannot say whether a context is current, and its loader answers by
// name alone: it hands out addresses with no context at all. Whichever window
// system made the context (GLX under X11, EGL for the offscreen driver), GL
// calls go through the same dispatch as the directly linked GL 1.1 calls, and
// with no current context that dispatch answers every call with a no-op, so
// glGetString gives null exactly when there is no context to ask.
bool glContextIsCurrent() {
  return glGetString(GL_VERSION) != nullptr;
}

}  // namespace

void* lookupProcAddress(const char* name) {
  if (std::strncmp(name, "wgl", 3) == 0 || !glContextIsCurrent()) {
    return nullptr;
  }
  return SDL_GL_GetProcAddress(name);
}

ProcAddressLookup procAddressLookup = lookupProcAddress;
