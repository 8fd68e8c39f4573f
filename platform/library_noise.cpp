// platform/library_noise.cpp -- Linux's libraries under SDL, held back: with
// no sound card ALSA prints eight "ALSA lib ..." lines of its configuration's
// search before SDL's open fails, and with no Wayland session Wayland's client
// library says so before SDL goes on to X11. SDL loads both at run time; so
// do we, the same libraries, so the handlers set here are the ones they use.
#include <dlfcn.h>

#include <cstdarg>

#include "platform/library_noise.h"

namespace {

using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using WaylandLogHandler = void (*)(const char* format, va_list arguments);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
void ignoreWaylandLog(const char*, va_list) {}

// Sets `handler` through `library`'s `setter`, when the library is there.
// The library is left loaded, so the handler stays.
template <typename Handler>
void setHandler(const char* library, const char* setter, Handler handler) {
  void* loaded = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (loaded == nullptr) {
    return;
  }
  using Setter = void (*)(Handler);
  if (auto set = reinterpret_cast<Setter>(dlsym(loaded, setter))) {
    set(handler);
  }
}

}  // namespace

void holdBackLibraryNoise() {
  static bool done = false;
  if (done) {
    return;
  }
  done = true;
  setHandler("libasound.so.2", "snd_lib_error_set_handler", ignoreAlsaError);
  setHandler("libwayland-client.so.0", "wl_log_set_handler_client", ignoreWaylandLog);
}
