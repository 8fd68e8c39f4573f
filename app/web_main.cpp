// app/web_main.cpp -- the browser page's entry: the desktop's
// start-up for a canvas, then frames paced by the browser
// (emscripten_set_main_loop) in place of the desktop's endless loop. The page
// (shell.html) owns the start screen: a click or key there calls startDemo,
// which starts the music and the sand from the beginning; Escape, or leaving
// full screen, calls stopDemo and the page shows the start screen again.
// A hidden tab pauses the demo (pauseDemo, resumeDemo): the music, the sand
// and the box's spin all stand still and go on together from where they
// stood, without the desktop's catch-up of the time missed. The canvas has
// as many pixels as the screen shows (useCanvasSize), the picture the same.
// The page reads the music position the frames draw from (demoDrawnMusicMs).
// With --frame K --fps N (the page's ?frame=K&fps=N) it shows frame K of a
// capture at N fps instead, through the capture's virtual clocks, with no
// sound: a preview and test aid.
#include <SDL.h>
#include <SDL_opengl.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/demo.h"
#include "assets/sand_picture.h"
#include "platform/frame_clock.h"
#include "platform/sound/stream_decoder.h"
#include "platform/web/line_scale.h"
#include "platform/web/web_audio.h"
#include "render/credits.h"
#include "sim/music_clock.h"

extern "C" void stopDemo();

namespace {

bool running = false;
bool paused = false;        // while the tab is hidden
uint32_t startTicks = 0;    // SDL_GetTicks at the start click, moved on by each pause
uint32_t pausedTicks = 0;   // SDL_GetTicks at the pause
int32_t largestStepMs = 0;  // of the simulation in one frame, since last asked
int32_t drawnMusicMs = 0;   // the music position the last frame drew from, 0 when stopped
MusicClock sourceMusicClock = nullptr;

// The seam's music clock, noting what it gave the frame.
int32_t noteDrawnMusicMs(FSOUND_STREAM* stream) {
  drawnMusicMs = sourceMusicClock(stream);
  return drawnMusicMs;
}

// From here on the frames' music position is noted for the page, from
// whichever clock the seam holds now.
void noteMusicClock() {
  sourceMusicClock = musicClock;
  musicClock = noteDrawnMusicMs;
}

// The demo's timer counts from the start click, as the desktop's counts from
// start-up, so every start spins the box and scrolls the credits afresh.
uint32_t ticksSinceStart() {
  return SDL_GetTicks() - startTicks;
}

void openCanvas() {
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    failVideo("Video initialization failed: %s\n");
  }
  requestGlAttributes(kScreenColorBits);
  if (SDL_SetVideoMode(kScreenWidth, kScreenHeight, 0, SDL_OPENGL) == nullptr) {
    failVideo("Video mode set failed: %s\n");
  }
  // Emscripten's SDL sets the mode even when the browser gives the canvas no
  // WebGL; the first GL call would then throw.
  if (emscripten_webgl_get_current_context() == 0) {
    failVideo("Video mode set failed: the browser gives the canvas no WebGL context\n");
  }
}

void playFrame() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (running && event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
      stopDemo();
    }
  }
  if (running && !paused) {
    const int32_t before = simTimeMs;
    renderFrame();
    if (simTimeMs - before > largestStepMs) {
      largestStepMs = simTimeMs - before;
    }
  }
}

void resumeIfPaused() {
  if (paused) {
    paused = false;
    startTicks += SDL_GetTicks() - pausedTicks;
    resumeSoundOutput();
  }
}

// Brings the demo to frame `frame` of a capture at `fps` as the capture does:
// every earlier frame time goes through the simulation and the scroll clock,
// and the frame before it is drawn too, for the GL state it leaves behind.
void prepareFrame(int64_t frame, int fps) {
  StreamDecoder music;
  const int64_t trackUs = music.open(kMusicFile) ? trackMicros(music) : 0;
  useFrameClocks();
  noteMusicClock();
  for (int64_t k = 0; k + 1 < frame; ++k) {
    setFrameClocks(k, fps, trackUs);
    passFrame();
  }
  if (frame > 0) {
    setFrameClocks(frame - 1, fps, trackUs);
    renderFrame();
  }
  setFrameClocks(frame, fps, trackUs);
}

bool parseCount(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return text[0] >= '0' && text[0] <= '9' && *end == '\0' && value >= low && value <= high;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void startDemo() {
  resumeIfPaused();
  resetSimState();
  // Built afresh at every start, so the picture is not kept.
  SDL_FreeSurface(buildGrainFieldFromPicture(kSandPictureFile));
  scrollStartTicks = 0;
  startTicks = SDL_GetTicks();
  drawnMusicMs = 0;
  FSOUND_Stream_Play(0, musicStream);
  running = true;
}

EMSCRIPTEN_KEEPALIVE void stopDemo() {
  if (!running) {
    return;
  }
  running = false;
  resumeIfPaused();
  FSOUND_Stream_Stop(musicStream);
  drawnMusicMs = 0;
  EM_ASM({
    if (Module.onDemoStopped)
      Module.onDemoStopped();
  });
}

EMSCRIPTEN_KEEPALIVE void pauseDemo() {
  if (running && !paused) {
    paused = true;
    pausedTicks = SDL_GetTicks();
    pauseSoundOutput();
  }
}

EMSCRIPTEN_KEEPALIVE void resumeDemo() {
  resumeIfPaused();
}

// The page has sized the canvas's pixels: the picture fills them, its lines
// as much wider as the pixels are smaller.
EMSCRIPTEN_KEEPALIVE void useCanvasSize() {
  int width = 0;
  int height = 0;
  emscripten_get_canvas_element_size("#canvas", &width, &height);
  if (width > 0 && height > 0) {
    glViewport(0, 0, width, height);
    setLineWidthScale(static_cast<float>(width) / kScreenWidth);
  }
}

// The music position the demo sees now, in ms: what the page's tests watch.
EMSCRIPTEN_KEEPALIVE int32_t demoMusicMs() {
  return FSOUND_Stream_GetTime(musicStream);
}

// The music position the last frame drew from, in ms; 0 on the start screen.
EMSCRIPTEN_KEEPALIVE int32_t demoDrawnMusicMs() {
  return drawnMusicMs;
}

// The most simulated time one frame has run since the last call, in ms.
EMSCRIPTEN_KEEPALIVE int32_t demoLargestStepMs() {
  const int32_t largest = largestStepMs;
  largestStepMs = 0;
  return largest;
}

}  // extern "C"

int main(int argc, char** argv) {
  long frame = -1;
  long fps = 60;
  for (int a = 1; a + 1 < argc; a += 2) {
    const bool known = std::strcmp(argv[a], "--frame") == 0
                           ? parseCount(argv[a + 1], 0, 1L << 30, frame)
                       : std::strcmp(argv[a], "--fps") == 0 ? parseCount(argv[a + 1], 1, 1000, fps)
                                                            : false;
    if (!known) {
      std::fprintf(stderr, "Unknown page option %s=%s\n", argv[a], argv[a + 1]);
      return 2;
    }
  }
  const bool preview = frame >= 0;
  dataFolderAdvice =
      "The page fetches its data files from the folder that holds index.html, where "
      "scripts/web.sh puts them.";

  if (!preview) {
    openMusic();
  }
  openCanvas();
  initScene(kScreenWidth, kScreenHeight);
  EM_ASM({ Module.sizeCanvas(); });
  useCanvasSize();
  if (preview) {
    // Drawn once: the canvas keeps showing it. Drawing it again would not
    // give the same picture, since a frame leaves line smoothing on for the
    // next one, and the first frame of all has none.
    prepareFrame(frame, static_cast<int>(fps));
    renderFrame();
  } else {
    tickClock = ticksSinceStart;
    noteMusicClock();
  }
  EM_ASM(
      {
        if (Module.onDemoReady)
          Module.onDemoReady($0);
      },
      preview);
  if (!preview) {
    emscripten_set_main_loop(playFrame, 0, 1);
  }
}
