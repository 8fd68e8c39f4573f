// platform/context_commands.cpp -- the commands of the current GL context,
// from what it says of itself.
#include "platform/context_commands.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/gl_registry.h"

namespace {

using Names = std::unordered_set<std::string_view>;

int contextVersion() {
  int major = 0;
  int minor = 0;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // "OpenGL ES 3.2 ..." does not parse: no desktop version includes anything.
  return std::sscanf(version, "%d.%d", &major, &minor) == 2 ? major * 10 + minor : 0;
}

void addSpaceSeparated(const char* list, Names& names) {
  const std::string_view all = list != nullptr ? list : "";
  for (size_t start = 0; start < all.size();) {
    const size_t end = std::min(all.find(' ', start), all.size());
    if (end > start) {
      names.insert(all.substr(start, end - start));
    }
    start = end + 1;
  }
}

// Every name in the context's extension list. A core profile has no single
// string; its list is read name by name.
void addContextExtensions(bool coreProfile, Names& extensions) {
  if (!coreProfile) {
    addSpaceSeparated(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), extensions);
    return;
  }
  auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(SDL_GL_GetProcAddress("glGetStringi"));
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; getStringi != nullptr && i < count; ++i) {
    extensions.insert(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, i)));
  }
}

}  // namespace

const Names& commandsOfCurrentContext(ContextHandles current,
                                      const char* (*windowSystemExtensions)()) {
  static bool known = false;
  static ContextHandles handles;
  static Names commands;
  if (!known || current != handles) {
    const int version = contextVersion();
    GLint profileMask = 0;
    if (version >= 32) {
      glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profileMask);
    }
    const bool coreProfile = (profileMask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    Names extensions;
    addContextExtensions(coreProfile, extensions);
    if (windowSystemExtensions != nullptr) {
      addSpaceSeparated(windowSystemExtensions(), extensions);
    }
    commands = commandsOffered(version, coreProfile, extensions);
    handles = current;
    known = true;
  }
  return commands;
}
