// Finds a table entry by its public name, for the glext tests.
#pragma once

#include <cstring>

#include "glext/extensions.h"

inline const glext::ExtensionEntryPoint* entryNamed(const char* name) {
  for (const auto& entry : glext::kExtensionEntryPoints) {
    if (std::strcmp(entry.name, name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}
