// glext/extensions.cpp -- the entry pointers, their stubs and the table.
#include "glext/extensions.h"

#include <cstring>
#include <iterator>
#include <type_traits>

#include "platform/proc_address.h"

namespace glext {
namespace {

// The lookup hands out object addresses; this is the one place that turns one
// into a function pointer.
template <typename Fn>
Fn toFunction(void* address) {
  static_assert(sizeof(Fn) == sizeof(address), "function and object pointers differ in size");
  Fn function;
  std::memcpy(&function, &address, sizeof function);
  return function;
}

// The stub of the entry whose pointer is `pointer`: binds on the first call
// whose lookup succeeds and forwards, else returns the zero of its result type
// (nothing, 0, null, GL_FALSE) and leaves the pointer for the next call to retry.
template <auto& pointer, const char* name, typename Result, typename... Args>
Result APIENTRY bindOnCall(Args... args) {
  void* address = procAddressLookup(name);
  if (address == nullptr) {
    return Result();
  }
  pointer = toFunction<Result(APIENTRYP)(Args...)>(address);
  return pointer(args...);
}

template <auto& pointer, const char* name, typename Result, typename... Args>
constexpr auto stubFor(Result(APIENTRYP)(Args...)) {
  return &bindOnCall<pointer, name, Result, Args...>;
}

// The stub as a constant, so that each pointer is initialised before the
// program runs.
template <auto& pointer, const char* name>
constexpr auto kStub = stubFor<pointer, name>(std::remove_reference_t<decltype(pointer)>{});

template <auto& pointer, const char* name>
bool isBound() {
  return pointer != kStub<pointer, name>;
}

// The names, as static arrays so that the stubs can carry them.
namespace names {
#define GLEXT_ENTRY(family, name, type) constexpr char name[] = #name;
#include "glext/entry_points.def"
#undef GLEXT_ENTRY
}  // namespace names

}  // namespace

#define GLEXT_ENTRY(family, name, type) type name = kStub<name, names::name>;
#include "glext/entry_points.def"
#undef GLEXT_ENTRY

const ExtensionEntryPoint kExtensionEntryPoints[] = {
#define GLEXT_ENTRY(family, name, type) \
  {names::name, ExtensionFamily::family, &isBound<name, names::name>},
#include "glext/entry_points.def"
#undef GLEXT_ENTRY
};

static_assert(std::size(kExtensionEntryPoints) == kExtensionEntryPointCount);

}  // namespace glext
