// Which OpenGL commands a context offers, by what the Khronos API registry
// says: the OpenGL versions that include each command, per profile, and the
// OpenGL and WGL extensions that define it. The table is generated at build
// time (tools/glregistry); no GL calls here: platform/proc_address reads the
// context and asks.
#pragma once

#include <string_view>
#include <unordered_set>

// The commands a context of `version` (major * 10 + minor; 0 for none the
// registry knows, such as OpenGL ES) offers in its profile, together with
// those that one of its `extensions` defines there. The views point into
// static data.
std::unordered_set<std::string_view> commandsOffered(
    int version, bool coreProfile, const std::unordered_set<std::string_view>& extensions);

// Whether any OpenGL version or any OpenGL or WGL extension defines `name`.
bool registryDefines(std::string_view name);
