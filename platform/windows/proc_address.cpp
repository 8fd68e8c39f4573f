// platform/windows/proc_address.cpp -- entry point lookup on Windows: what the
// current context offers, WGL's extensions included, through
// wglGetProcAddress.
#include "platform/proc_address.h"

#include <windows.h>

#include "platform/context_commands.h"

namespace {

template <typename Fn>
Fn wglFunction(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// The WGL extensions string of the current context: the ARB query, which asks
// the current device context, or else the older EXT one; empty with neither.
const char* wglExtensions() {
  using ArbQuery = const char*(WINAPI*)(HDC);
  using ExtQuery = const char*(WINAPI*)();
  const char* list = nullptr;
  if (auto arb = wglFunction<ArbQuery>("wglGetExtensionsStringARB")) {
    list = arb(wglGetCurrentDC());
  } else if (auto ext = wglFunction<ExtQuery>("wglGetExtensionsStringEXT")) {
    list = ext();
  }
  return list != nullptr ? list : "";
}

}  // namespace

void* lookupProcAddress(const char* name) {
  HGLRC context = wglGetCurrentContext();
  if (context == nullptr ||
      commandsOfCurrentContext({context, nullptr}, wglExtensions).count(name) == 0) {
    return nullptr;
  }
  return reinterpret_cast<void*>(wglGetProcAddress(name));
}

ProcAddressLookup procAddressLookup = lookupProcAddress;
