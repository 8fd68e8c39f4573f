// tests/web/lines_bench.cpp -- a bare page for the browser build's frame-rate
// figure: the demo's drawing method with nothing else, as many lines as the
// demo draws each frame (8192 grains 2 px wide, the box's 24 edges 4 px
// wide, smoothed), through the same wide-line layer and GL emulation, with no
// simulation, text or sound.
#include <SDL.h>
#include <SDL_opengl.h>
#include <emscripten.h>

#include <GL/glu.h>

#include <vector>

#include "platform/line_gl.h"

namespace {

constexpr int kLines = 8192;
constexpr int kBoxLines = 24;
std::vector<float> vertices(2 * kLines * 3);
std::vector<uint32_t> colors(2 * kLines);

void fillScene() {
  for (int g = 0; g < kLines; ++g) {
    const float x = (g % 128 + 16) * 0.00625f - 0.5f;
    const float y = (g / 128 + 96) * 0.00625f - 0.5f;
    const float line[6] = {x, y, -0.1f, x, y, 0.1f};
    std::copy(line, line + 6, vertices.begin() + 6 * g);
    colors[2 * g] = colors[2 * g + 1] = 0xFF000000u | (g * 2654435761u >> 8);
  }
}

void frame() {
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  lineGl::matrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -2);
  glRotatef(SDL_GetTicks() * 0.036f, 0, 1, 0);
  lineGl::enable(GL_LINE_SMOOTH);
  lineGl::enableClientState(GL_VERTEX_ARRAY);
  lineGl::enableClientState(GL_COLOR_ARRAY);
  lineGl::lineWidth(2);
  lineGl::vertexPointer(3, GL_FLOAT, 0, vertices.data());
  lineGl::colorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
  lineGl::drawArrays(GL_LINES, 0, 2 * kLines);
  lineGl::disableClientState(GL_COLOR_ARRAY);
  lineGl::lineWidth(4);
  lineGl::color4f(0, 0.5f, 0.75f, 1);
  lineGl::drawArrays(GL_LINES, 0, 2 * kBoxLines);
  lineGl::disableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

int main() {
  SDL_Init(SDL_INIT_VIDEO);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_SetVideoMode(1024, 768, 0, SDL_OPENGL);
  lineGl::enable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glViewport(0, 0, 1024, 768);
  lineGl::matrixMode(GL_PROJECTION);
  gluPerspective(60, 4.0 / 3.0, 0.1, 1024);
  fillScene();
  emscripten_set_main_loop(frame, 0, 1);
}
