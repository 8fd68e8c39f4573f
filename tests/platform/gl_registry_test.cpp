// What the generated registry table says a context offers, by version,
// profile and extension list, and that it knows the extension table's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glext/extensions.h"
#include "platform/gl_registry.h"

namespace {

struct OfferCase {
  const char* why;
  int version;
  bool coreProfile;
  std::unordered_set<std::string_view> extensions;
  const char* command;
  bool offered;
};

const OfferCase kOfferCases[] = {
    {"OpenGL 1.4 brought it", 14, false, {}, "glBlendColor", true},
    {"not yet in OpenGL 1.3", 13, false, {}, "glBlendColor", false},
    {"an extension's name comes only with the extension", 45, false, {}, "glBlendColorEXT", false},
    {"the extension brings it", 21, false, {"GL_EXT_blend_color"}, "glBlendColorEXT", true},
    {"in the compatibility profile", 45, false, {}, "glBegin", true},
    {"removed from the core profile in 3.2", 33, true, {}, "glBegin", false},
    {"not in the core profile of 3.3", 33, true, {}, "glGetPointerv", false},
    {"back in the core profile in 4.3", 43, true, {}, "glGetPointerv", true},
    {"imaging in the compatibility profile", 45, false, {"GL_ARB_imaging"}, "glColorTable", true},
    {"imaging's tables not in a core profile", 45, true, {"GL_ARB_imaging"}, "glColorTable", false},
    {"a later version has what the latest known has", 50, false, {}, "glSpecializeShader", true},
    {"not before 4.6", 45, false, {}, "glSpecializeShader", false},
    {"no desktop version, such as OpenGL ES", 0, false, {}, "glBegin", false},
    {"a made-up name", 46, false, {"GL_EXT_blend_color"}, "glMadeUpNameEXT", false},
};

TEST(GlRegistry, OffersWhatTheVersionProfileAndExtensionsDefine) {
  for (const OfferCase& c : kOfferCases) {
    const auto offered = commandsOffered(c.version, c.coreProfile, c.extensions);
    EXPECT_EQ(offered.count(c.command) != 0, c.offered) << c.command << ": " << c.why;
  }
}

TEST(GlRegistry, KnowsEveryEntryOfTheExtensionTableButTheWindowsSwapHint) {
  // GL_WIN_swap_hint lives only in Windows' own GL library; the registry has
  // no record of it, so no context here offers it.
  std::vector<std::string> unknown;
  for (const auto& entry : glext::kExtensionEntryPoints) {
    if (!registryDefines(entry.name)) {
      unknown.push_back(entry.name);
    }
  }
  EXPECT_EQ(unknown, std::vector<std::string>{"glAddSwapHintRectWIN"});
  EXPECT_FALSE(registryDefines("glMadeUpNameEXT"));
}

}  // namespace
