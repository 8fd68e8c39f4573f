// Entries called before any GL context exists find nothing and stay unbound;
// the same entries bind once a context is current. Its own executable, so
// that no context has been opened before it runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include "glext/extensions.h"
#include "platform/proc_address.h"
#include "tests/glext/entry_named.h"
#include "tests/support/gl_context.h"

namespace {

void expectNothingFound() {
  EXPECT_EQ(lookupProcAddress("glBlendColorEXT"), nullptr);
  glext::glBlendColorEXT(0.5f, 0.25f, 0.125f, 1.0f);
  EXPECT_FALSE(entryNamed("glBlendColorEXT")->isBound());
  EXPECT_EQ(glext::glIsTextureEXT(1), GL_FALSE);
  EXPECT_FALSE(entryNamed("glIsTextureEXT")->isBound());
}

TEST(ExtensionWithoutContext, FindsNothingUntilAContextIsCurrent) {
  for (const auto& entry : glext::kExtensionEntryPoints) {
    EXPECT_FALSE(entry.isBound()) << entry.name;
  }
  {
    SCOPED_TRACE("before SDL video");
    expectNothingFound();
  }
  // With the GL library loaded but no context made, SDL's loader alone would
  // already hand out addresses.
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
  ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
  ASSERT_NE(SDL_GL_GetProcAddress("glBlendColorEXT"), nullptr);
  {
    SCOPED_TRACE("GL library loaded, no context");
    expectNothingFound();
  }

  openTestGlContext();
  glext::glBlendColorEXT(0.5f, 0.25f, 0.125f, 1.0f);
  EXPECT_TRUE(entryNamed("glBlendColorEXT")->isBound());
  GLfloat color[4] = {};
  glGetFloatv(GL_BLEND_COLOR, color);
  EXPECT_EQ(color[0], 0.5f);
  EXPECT_EQ(color[1], 0.25f);
  EXPECT_EQ(color[2], 0.125f);
}

}  // namespace
