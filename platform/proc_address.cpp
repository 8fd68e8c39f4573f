// platform/proc_address.cpp -- entry point lookup: what the current context
// offers, through SDL's GL loader.
#include "platform/proc_address.h"

#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/context_commands.h"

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

// Which context is current, as the window systems that SDL may have made it
// with name it. SDL loads their libraries itself, privately, so their
// functions are found in the libraries already loaded, without loading any.
using CurrentContextQuery = void* (*)();

CurrentContextQuery loadedFunction(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) {
    return nullptr;
  }
  // The handle stays open, so the function outlives SDL unloading its library.
  return reinterpret_cast<CurrentContextQuery>(dlsym(handle, name));
}

// EGL's current context, GLX's.
ContextHandles currentContextHandles() {
  // Looked for once a context exists, when SDL has loaded its window system.
  static const CurrentContextQuery egl = loadedFunction("libEGL.so.1", "eglGetCurrentContext");
  static const CurrentContextQuery glx = loadedFunction("libGL.so.1", "glXGetCurrentContext");
  return {egl ? egl() : nullptr, glx ? glx() : nullptr};
}

}  // namespace

void* lookupProcAddress(const char* name) {
  if (std::strncmp(name, "wgl", 3) == 0 || !glContextIsCurrent() ||
      commandsOfCurrentContext(currentContextHandles(), nullptr).count(name) == 0) {
    return nullptr;
  }
  return SDL_GL_GetProcAddress(name);
}

ProcAddressLookup procAddressLookup = lookupProcAddress;
