// platform/gl_registry.cpp -- the generated registry table and what it says a
// context offers.
#include "platform/gl_registry.h"

#include <cstdint>
#include <iterator>

namespace {

// The two values of a GL_REGISTRY_EXTENSION row's last field.
enum Profiles : uint8_t { kEveryProfile, kCompatibilityProfile };

// The loop in commandsOffered stops at the first entry above the context's version, so these must
// run in ascending order.
constexpr int kVersions[] = {
#define GL_REGISTRY_VERSION(number) number,
#include "platform/gl_registry.inc"
};

struct VersionedCommand {
  const char* name;
  uint32_t compatibilityVersions;  // bit k: kVersions[k] includes it
  // The same bit layout for the core profile.
  uint32_t coreVersions;
};

constexpr VersionedCommand kVersionedCommands[] = {
#define GL_REGISTRY_COMMAND(name, compatibility, core) {name, compatibility, core},
#include "platform/gl_registry.inc"
};

struct ExtensionCommand {
  const char* extension;
  const char* name;
  Profiles profiles;
};

constexpr ExtensionCommand kExtensionCommands[] = {
#define GL_REGISTRY_EXTENSION(extension, name, profiles) {extension, name, profiles},
#include "platform/gl_registry.inc"
};

}  // namespace

std::unordered_set<std::string_view> commandsOffered(
    int version, bool coreProfile, const std::unordered_set<std::string_view>& extensions) {
  std::unordered_set<std::string_view> offered;
  // A version between two of the registry's has the commands of the lower one.
  int versionBit = -1;
  // A version below the first entry, such as 0 for OpenGL ES, leaves versionBit at -1, so no
  // versioned command is offered and only extension rows can add any.
  for (int k = 0; k < static_cast<int>(std::size(kVersions)) && kVersions[k] <= version; ++k) {
    versionBit = k;
  }
  if (versionBit >= 0) {
    for (const VersionedCommand& command : kVersionedCommands) {
      // The profile picks which mask is tested against the version's bit.
      const uint32_t versions = coreProfile ? command.coreVersions : command.compatibilityVersions;
      if ((versions >> versionBit) & 1u) {
        offered.insert(command.name);
      }
    }
  }
  for (const ExtensionCommand& row : kExtensionCommands) {
    // A compatibility-only row counts only outside a core profile, and only when its extension is
    // in the context's lists.
    if ((row.profiles == kEveryProfile || !coreProfile) && extensions.count(row.extension) != 0) {
      offered.insert(row.name);
    }
  }
  return offered;
}

bool registryDefines(std::string_view name) {
  for (const VersionedCommand& command : kVersionedCommands) {
    // A command whose masks are both zero belongs to no version; it is defined only if an
    // extension row below names it.
    if (command.name == name && (command.compatibilityVersions | command.coreVersions) != 0) {
      return true;
    }
  }
  for (const ExtensionCommand& row : kExtensionCommands) {
    if (row.name == name) {
      return true;
    }
  }
  return false;
}
