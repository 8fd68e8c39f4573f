// The extension table on Windows, against the driver wine hands out: an entry
// the context offers binds through wglGetProcAddress and takes effect, an
// absent one answers zero and stays on its stub, and the WGL entries bind
// exactly when the WGL extensions string lists their extension.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "glext/extensions.h"
#include "platform/proc_address.h"
#include "tests/glext/entry_named.h"
#include "tests/support/gl_context.h"

namespace {

std::string wglExtensionsDirectly() {
  using Query = const char*(WINAPI*)(HDC);
  auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
  const char* list = query != nullptr ? query(wglGetCurrentDC()) : nullptr;
  return list != nullptr ? list : "";
}

bool lists(const std::string& all, const std::string& extension) {
  return (" " + all + " ").find(" " + extension + " ") != std::string::npos;
}

glext::wgl::HDC currentDc() {
  return reinterpret_cast<glext::wgl::HDC>(wglGetCurrentDC());
}

TEST(WindowsLookup, ActiveTextureBindsAndSelectsTheUnit) {
  openTestGlContext();
  glext::glActiveTextureARB(GL_TEXTURE2);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  glext::glActiveTextureARB(GL_TEXTURE0);
  EXPECT_EQ(unit, GL_TEXTURE2);
  EXPECT_TRUE(entryNamed("glActiveTextureARB")->isBound());
}

TEST(WindowsLookup, AbsentEntryAnswersZeroAndStaysOnItsStub) {
  openTestGlContext();
  const std::string gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  ASSERT_FALSE(lists(gl, "GL_NV_fence"));
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(glext::glIsFenceNV(1), GL_FALSE);
  }
  EXPECT_FALSE(entryNamed("glIsFenceNV")->isBound());
  EXPECT_EQ(lookupProcAddress("glMadeUpNameEXT"), nullptr);
}

TEST(WindowsLookup, ExtensionsStringEntryBindsAndReturnsTheWglList) {
  openTestGlContext();
  const std::string direct = wglExtensionsDirectly();
  ASSERT_TRUE(lists(direct, "WGL_ARB_extensions_string")) << direct;
  const char* viaTable = glext::wglGetExtensionsStringARB(currentDc());
  ASSERT_NE(viaTable, nullptr);
  EXPECT_EQ(viaTable, direct);
  EXPECT_TRUE(entryNamed("wglGetExtensionsStringARB")->isBound());
}

// A WGL entry binds when its extension is listed, and stays on its stub,
// answering zero, when it is not.
TEST(WindowsLookup, WglEntriesFollowTheWglList) {
  openTestGlContext();
  const std::string wgl = wglExtensionsDirectly();
  ASSERT_TRUE(lists(wgl, "WGL_EXT_swap_control")) << wgl;
  EXPECT_TRUE(glext::wglSwapIntervalEXT(0));
  EXPECT_EQ(glext::wglGetSwapIntervalEXT(), 0);
  EXPECT_TRUE(entryNamed("wglSwapIntervalEXT")->isBound());

  ASSERT_FALSE(lists(wgl, "WGL_EXT_display_color_table")) << wgl;
  EXPECT_EQ(glext::wglCreateDisplayColorTableEXT(1), GL_FALSE);
  EXPECT_FALSE(entryNamed("wglCreateDisplayColorTableEXT")->isBound());
}

}  // namespace
