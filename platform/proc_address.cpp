// platform/proc_address.cpp -- entry point lookup: what the current context
// offers, through SDL's GL loader.
#include "platform/proc_address.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/gl_registry.h"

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

using ContextHandles = std::pair<void*, void*>;  // EGL's current context, GLX's

CurrentContextQuery loadedFunction(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) {
    return nullptr;
  }
  // The handle stays open, so the function outlives SDL unloading its library.
  return reinterpret_cast<CurrentContextQuery>(dlsym(handle, name));
}

ContextHandles currentContextHandles() {
  // Looked for once a context exists, when SDL has loaded its window system.
  static const CurrentContextQuery egl = loadedFunction("libEGL.so.1", "eglGetCurrentContext");
  static const CurrentContextQuery glx = loadedFunction("libGL.so.1", "glXGetCurrentContext");
  return {egl ? egl() : nullptr, glx ? glx() : nullptr};
}

int contextVersion() {
  int major = 0;
  int minor = 0;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // "OpenGL ES 3.2 ..." does not parse: no desktop version includes anything.
  return std::sscanf(version, "%d.%d", &major, &minor) == 2 ? major * 10 + minor : 0;
}

// Every name in the context's extension list. A core profile has no single
// string; its list is read name by name.
std::unordered_set<std::string_view> contextExtensions(bool coreProfile) {
  std::unordered_set<std::string_view> extensions;
  if (coreProfile) {
    auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(SDL_GL_GetProcAddress("glGetStringi"));
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; getStringi != nullptr && i < count; ++i) {
      extensions.insert(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, i)));
    }
    return extensions;
  }
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const std::string_view all = list != nullptr ? list : "";
  for (size_t start = 0; start < all.size();) {
    const size_t end = std::min(all.find(' ', start), all.size());
    if (end > start) {
      extensions.insert(all.substr(start, end - start));
    }
    start = end + 1;
  }
  return extensions;
}

// The commands the current context offers, worked out once per context: the
// extension list is read only when another context has become current.
const std::unordered_set<std::string_view>& commandsOfCurrentContext() {
  static bool known = false;
  static ContextHandles handles;
  static std::unordered_set<std::string_view> commands;
  const ContextHandles current = currentContextHandles();
  if (!known || current != handles) {
    const int version = contextVersion();
    GLint profileMask = 0;
    if (version >= 32) {
      glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profileMask);
    }
    const bool coreProfile = (profileMask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    commands = commandsOffered(version, coreProfile, contextExtensions(coreProfile));
    handles = current;
    known = true;
  }
  return commands;
}

}  // namespace

void* lookupProcAddress(const char* name) {
  if (std::strncmp(name, "wgl", 3) == 0 || !glContextIsCurrent() ||
      commandsOfCurrentContext().count(name) == 0) {
    return nullptr;
  }
  return SDL_GL_GetProcAddress(name);
}

ProcAddressLookup procAddressLookup = lookupProcAddress;
