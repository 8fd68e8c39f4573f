// The table of OpenGL and WGL extension entry points reached through a name
// lookup at run time instead of being linked. Each entry is a global function
// pointer with the entry point's public signature that starts out at the
// entry's own stub: the first call looks the name up, binds the pointer to the
// driver's function and forwards the call; while the lookup finds nothing the
// stub returns 0 (null, GL_FALSE, or nothing) and the next call looks again.
// The pointers are static data, so there is no set-up step. The lookup itself
// belongs to platform/proc_address.h.
//
// Callers reach an entry through the namespace, with the public name and
// signature, e.g. `glext::glBlendColorEXT(0.f, 0.f, 0.f, 1.f)`. The namespace
// keeps the pointers apart from the prototypes of <GL/gl.h>; do not pull it in
// with a using-directive. A file that also includes SDL_opengl.h must define
// NO_SDL_GLEXT first: that header carries its own old copy of <GL/glext.h>.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

static_assert(GL_GLEXT_VERSION >= 20130000,
              "the PFN typedefs of a current <GL/glext.h> are needed");

namespace glext {

// Windows types, only so that the WGL entries have their public shape: this
// platform has no WGL, so the lookup never finds those names.
namespace wgl {
struct DeviceContext;
struct RenderingContext;
struct PbufferArb;
struct PbufferExt;
using HDC = DeviceContext*;
using HGLRC = RenderingContext*;
using HANDLE = void*;
using HPBUFFERARB = PbufferArb*;
using HPBUFFEREXT = PbufferExt*;
using BOOL = int;
using UINT = unsigned int;
using FLOAT = float;

// WGL_ARB_buffer_region
typedef HANDLE(APIENTRYP PFNWGLCREATEBUFFERREGIONARBPROC)(HDC dc, int layerPlane, UINT type);
typedef void(APIENTRYP PFNWGLDELETEBUFFERREGIONARBPROC)(HANDLE region);
typedef BOOL(APIENTRYP PFNWGLSAVEBUFFERREGIONARBPROC)(HANDLE region, int x, int y, int width,
                                                      int height);
typedef BOOL(APIENTRYP PFNWGLRESTOREBUFFERREGIONARBPROC)(HANDLE region, int x, int y, int width,
                                                         int height, int sourceX, int sourceY);
// WGL_ARB_extensions_string
typedef const char*(APIENTRYP PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC dc);
// WGL_ARB_pixel_format
typedef BOOL(APIENTRYP PFNWGLGETPIXELFORMATATTRIBIVARBPROC)(HDC dc, int pixelFormat, int layerPlane,
                                                            UINT attributeCount,
                                                            const int* attributes, int* values);
typedef BOOL(APIENTRYP PFNWGLGETPIXELFORMATATTRIBFVARBPROC)(HDC dc, int pixelFormat, int layerPlane,
                                                            UINT attributeCount,
                                                            const int* attributes, FLOAT* values);
typedef BOOL(APIENTRYP PFNWGLCHOOSEPIXELFORMATARBPROC)(HDC dc, const int* intAttributes,
                                                       const FLOAT* floatAttributes,
                                                       UINT maxFormats, int* formats,
                                                       UINT* formatCount);
// WGL_ARB_make_current_read
typedef BOOL(APIENTRYP PFNWGLMAKECONTEXTCURRENTARBPROC)(HDC drawDc, HDC readDc, HGLRC context);
typedef HDC(APIENTRYP PFNWGLGETCURRENTREADDCARBPROC)(void);
// WGL_ARB_pbuffer
typedef HPBUFFERARB(APIENTRYP PFNWGLCREATEPBUFFERARBPROC)(HDC dc, int pixelFormat, int width,
                                                          int height, const int* attributes);
typedef HDC(APIENTRYP PFNWGLGETPBUFFERDCARBPROC)(HPBUFFERARB pbuffer);
typedef int(APIENTRYP PFNWGLRELEASEPBUFFERDCARBPROC)(HPBUFFERARB pbuffer, HDC dc);
typedef BOOL(APIENTRYP PFNWGLDESTROYPBUFFERARBPROC)(HPBUFFERARB pbuffer);
typedef BOOL(APIENTRYP PFNWGLQUERYPBUFFERARBPROC)(HPBUFFERARB pbuffer, int attribute, int* value);

// WGL_EXT_display_color_table
typedef GLboolean(APIENTRYP PFNWGLCREATEDISPLAYCOLORTABLEEXTPROC)(GLushort id);
typedef GLboolean(APIENTRYP PFNWGLLOADDISPLAYCOLORTABLEEXTPROC)(const GLushort* table,
                                                                GLuint length);
typedef GLboolean(APIENTRYP PFNWGLBINDDISPLAYCOLORTABLEEXTPROC)(GLushort id);
typedef void(APIENTRYP PFNWGLDESTROYDISPLAYCOLORTABLEEXTPROC)(GLushort id);
// WGL_EXT_extensions_string
typedef const char*(APIENTRYP PFNWGLGETEXTENSIONSSTRINGEXTPROC)(void);
// WGL_EXT_make_current_read
typedef BOOL(APIENTRYP PFNWGLMAKECONTEXTCURRENTEXTPROC)(HDC drawDc, HDC readDc, HGLRC context);
typedef HDC(APIENTRYP PFNWGLGETCURRENTREADDCEXTPROC)(void);
// WGL_EXT_pbuffer
typedef HPBUFFEREXT(APIENTRYP PFNWGLCREATEPBUFFEREXTPROC)(HDC dc, int pixelFormat, int width,
                                                          int height, const int* attributes);
typedef HDC(APIENTRYP PFNWGLGETPBUFFERDCEXTPROC)(HPBUFFEREXT pbuffer);
typedef int(APIENTRYP PFNWGLRELEASEPBUFFERDCEXTPROC)(HPBUFFEREXT pbuffer, HDC dc);
typedef BOOL(APIENTRYP PFNWGLDESTROYPBUFFEREXTPROC)(HPBUFFEREXT pbuffer);
typedef BOOL(APIENTRYP PFNWGLQUERYPBUFFEREXTPROC)(HPBUFFEREXT pbuffer, int attribute, int* value);
// WGL_EXT_pixel_format (its attribute lists were not yet const)
typedef BOOL(APIENTRYP PFNWGLGETPIXELFORMATATTRIBIVEXTPROC)(HDC dc, int pixelFormat, int layerPlane,
                                                            UINT attributeCount, int* attributes,
                                                            int* values);
typedef BOOL(APIENTRYP PFNWGLGETPIXELFORMATATTRIBFVEXTPROC)(HDC dc, int pixelFormat, int layerPlane,
                                                            UINT attributeCount, int* attributes,
                                                            FLOAT* values);
typedef BOOL(APIENTRYP PFNWGLCHOOSEPIXELFORMATEXTPROC)(HDC dc, const int* intAttributes,
                                                       const FLOAT* floatAttributes,
                                                       UINT maxFormats, int* formats,
                                                       UINT* formatCount);
// WGL_EXT_swap_control
typedef BOOL(APIENTRYP PFNWGLSWAPINTERVALEXTPROC)(int interval);
typedef int(APIENTRYP PFNWGLGETSWAPINTERVALEXTPROC)(void);
}  // namespace wgl

// GL_WIN_swap_hint, which <GL/glext.h> does not carry.
typedef void(APIENTRYP PFNGLADDSWAPHINTRECTWINPROC)(GLint x, GLint y, GLsizei width,
                                                    GLsizei height);

// The imaging subset of OpenGL 1.2. No one header carries its typedefs
// everywhere: Mesa's <GL/gl.h> claims the subset with prototypes, so its
// <GL/glext.h> leaves the typedefs out, while mingw's <GL/gl.h> is OpenGL 1.1
// and has no prototypes. Written here, the table has them on every platform.
namespace imaging {
typedef void(APIENTRYP PFNGLCOLORTABLEPROC)(GLenum target, GLenum internalformat, GLsizei width,
                                            GLenum format, GLenum type, const void* table);
typedef void(APIENTRYP PFNGLCOLORTABLEPARAMETERFVPROC)(GLenum target, GLenum pname,
                                                       const GLfloat* params);
typedef void(APIENTRYP PFNGLCOLORTABLEPARAMETERIVPROC)(GLenum target, GLenum pname,
                                                       const GLint* params);
typedef void(APIENTRYP PFNGLCOPYCOLORTABLEPROC)(GLenum target, GLenum internalformat, GLint x,
                                                GLint y, GLsizei width);
typedef void(APIENTRYP PFNGLGETCOLORTABLEPROC)(GLenum target, GLenum format, GLenum type,
                                               void* table);
typedef void(APIENTRYP PFNGLGETCOLORTABLEPARAMETERFVPROC)(GLenum target, GLenum pname,
                                                          GLfloat* params);
typedef void(APIENTRYP PFNGLGETCOLORTABLEPARAMETERIVPROC)(GLenum target, GLenum pname,
                                                          GLint* params);
typedef void(APIENTRYP PFNGLCOLORSUBTABLEPROC)(GLenum target, GLsizei start, GLsizei count,
                                               GLenum format, GLenum type, const void* data);
typedef void(APIENTRYP PFNGLCOPYCOLORSUBTABLEPROC)(GLenum target, GLsizei start, GLint x, GLint y,
                                                   GLsizei width);
typedef void(APIENTRYP PFNGLCONVOLUTIONFILTER1DPROC)(GLenum target, GLenum internalformat,
                                                     GLsizei width, GLenum format, GLenum type,
                                                     const void* image);
typedef void(APIENTRYP PFNGLCONVOLUTIONFILTER2DPROC)(GLenum target, GLenum internalformat,
                                                     GLsizei width, GLsizei height, GLenum format,
                                                     GLenum type, const void* image);
typedef void(APIENTRYP PFNGLCONVOLUTIONPARAMETERFPROC)(GLenum target, GLenum pname, GLfloat params);
typedef void(APIENTRYP PFNGLCONVOLUTIONPARAMETERFVPROC)(GLenum target, GLenum pname,
                                                        const GLfloat* params);
typedef void(APIENTRYP PFNGLCONVOLUTIONPARAMETERIPROC)(GLenum target, GLenum pname, GLint params);
typedef void(APIENTRYP PFNGLCONVOLUTIONPARAMETERIVPROC)(GLenum target, GLenum pname,
                                                        const GLint* params);
typedef void(APIENTRYP PFNGLCOPYCONVOLUTIONFILTER1DPROC)(GLenum target, GLenum internalformat,
                                                         GLint x, GLint y, GLsizei width);
typedef void(APIENTRYP PFNGLCOPYCONVOLUTIONFILTER2DPROC)(GLenum target, GLenum internalformat,
                                                         GLint x, GLint y, GLsizei width,
                                                         GLsizei height);
typedef void(APIENTRYP PFNGLGETCONVOLUTIONFILTERPROC)(GLenum target, GLenum format, GLenum type,
                                                      void* image);
typedef void(APIENTRYP PFNGLGETCONVOLUTIONPARAMETERFVPROC)(GLenum target, GLenum pname,
                                                           GLfloat* params);
typedef void(APIENTRYP PFNGLGETCONVOLUTIONPARAMETERIVPROC)(GLenum target, GLenum pname,
                                                           GLint* params);
typedef void(APIENTRYP PFNGLGETSEPARABLEFILTERPROC)(GLenum target, GLenum format, GLenum type,
                                                    void* row, void* column, void* span);
typedef void(APIENTRYP PFNGLSEPARABLEFILTER2DPROC)(GLenum target, GLenum internalformat,
                                                   GLsizei width, GLsizei height, GLenum format,
                                                   GLenum type, const void* row,
                                                   const void* column);
typedef void(APIENTRYP PFNGLGETHISTOGRAMPROC)(GLenum target, GLboolean reset, GLenum format,
                                              GLenum type, void* values);
typedef void(APIENTRYP PFNGLGETHISTOGRAMPARAMETERFVPROC)(GLenum target, GLenum pname,
                                                         GLfloat* params);
typedef void(APIENTRYP PFNGLGETHISTOGRAMPARAMETERIVPROC)(GLenum target, GLenum pname,
                                                         GLint* params);
typedef void(APIENTRYP PFNGLGETMINMAXPROC)(GLenum target, GLboolean reset, GLenum format,
                                           GLenum type, void* values);
typedef void(APIENTRYP PFNGLGETMINMAXPARAMETERFVPROC)(GLenum target, GLenum pname, GLfloat* params);
typedef void(APIENTRYP PFNGLGETMINMAXPARAMETERIVPROC)(GLenum target, GLenum pname, GLint* params);
typedef void(APIENTRYP PFNGLHISTOGRAMPROC)(GLenum target, GLsizei width, GLenum internalformat,
                                           GLboolean sink);
typedef void(APIENTRYP PFNGLMINMAXPROC)(GLenum target, GLenum internalformat, GLboolean sink);
typedef void(APIENTRYP PFNGLRESETHISTOGRAMPROC)(GLenum target);
typedef void(APIENTRYP PFNGLRESETMINMAXPROC)(GLenum target);
}  // namespace imaging

// The pointers, one per entry, named as the entry point.
#define GLEXT_ENTRY(family, name, type) extern type name;
#include "glext/entry_points.def"
#undef GLEXT_ENTRY

// Vendor groups of the table, in table order.
enum class ExtensionFamily : uint8_t {
  kGl12Core,  // OpenGL 1.2 core: imaging subset, 3D textures, ranged element drawing
  kArb,
  kExt,
  kSgi,
  kSgis,
  kSgix,
  kNv,
  kSun,
  kSunx,
  kMesa,
  kIbm,
  kHp,
  kIntel,
  k3dfx,
  kIngr,
  kPgi,
  kWin,
  kWglArb,
  kWglExt,
};

// What the table knows of each entry besides its pointer.
struct ExtensionEntryPoint {
  const char* name;  // public name; also the very text handed to the lookup
  ExtensionFamily family;
  bool (*isBound)();  // the pointer has left its stub for the driver's function
};

constexpr int kExtensionEntryPointCount = 538;

// Every entry, in table order.
extern const ExtensionEntryPoint kExtensionEntryPoints[kExtensionEntryPointCount];

}  // namespace glext
