// tools/soundcheck/flashclick.c -- the sound check's known signal: clicks
// played through PulseAudio and white flashes over the whole X screen, each
// flash drawn at the moment PulseAudio says its click is being heard. A
// recording of screen and sound made meanwhile shows how far its screen
// capture lags its sound capture; scripts/sound-check.sh measures that once
// per run and takes it off the demo's figures.
//
// Prints one line per click: "CLICK_US FLASH_US", both on CLOCK_REALTIME
// (the clock ffmpeg stamps its captures with): when the click was heard, as
// PulseAudio's playback clock says, and when the X server had drawn the
// flash (after XSync). The two are apart by however late this program woke;
// the analysis takes that off too.
// Usage: flashclick COUNT PERIOD_MS   (DISPLAY and PULSE_SERVER as usual)
// Built at check time: gcc flashclick.c $(pkg-config --cflags --libs libpulse x11) -lm
#include <X11/Xlib.h>
#include <math.h>
#include <pulse/pulseaudio.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kRate = 44100, kChannels = 2 };
static const double kClickSeconds = 0.005;
static const double kFlashSeconds = 0.15;
static const double kFirstClickSeconds = 1.0;  // after the start: the stream settles

static pa_threaded_mainloop* loop;
static pa_stream* stream;
static uint64_t framesWritten;  // written by the write callback only
static uint64_t periodFrames;
static uint64_t firstClickFrame;

static void fail(const char* what) {
  fprintf(stderr, "flashclick: %s\n", what);
  exit(1);
}

static int64_t realtimeUs(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

static void sleepUs(long us) {
  struct timespec pause = {us / 1000000, (us % 1000000) * 1000};
  nanosleep(&pause, NULL);
}

// Silence, with a short 2 kHz burst starting at every click frame: its first
// loud sample is within a fraction of a millisecond of the click's start.
static int16_t sampleAt(uint64_t frame) {
  if (frame < firstClickFrame) {
    return 0;
  }
  const uint64_t into = (frame - firstClickFrame) % periodFrames;
  if (into >= (uint64_t)(kClickSeconds * kRate)) {
    return 0;
  }
  return (int16_t)(20000 * sin(2 * M_PI * 2000.0 * (double)into / kRate));
}

static void onWrite(pa_stream* s, size_t bytes, void* unused) {
  (void)unused;
  void* data;
  if (pa_stream_begin_write(s, &data, &bytes) < 0) {
    return;
  }
  int16_t* out = data;
  const size_t frames = bytes / (sizeof(int16_t) * kChannels);
  for (size_t i = 0; i < frames; ++i) {
    const int16_t value = sampleAt(framesWritten + i);
    out[2 * i] = value;
    out[2 * i + 1] = value;
  }
  framesWritten += frames;
  pa_stream_write(s, data, frames * sizeof(int16_t) * kChannels, NULL, 0, PA_SEEK_RELATIVE);
}

static void onState(pa_context* context, void* unused) {
  (void)context;
  (void)unused;
  pa_threaded_mainloop_signal(loop, 0);
}

static void onStreamState(pa_stream* s, void* unused) {
  (void)s;
  (void)unused;
  pa_threaded_mainloop_signal(loop, 0);
}

static void startSound(void) {
  loop = pa_threaded_mainloop_new();
  pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "flashclick");
  pa_context_set_state_callback(context, onState, NULL);
  if (pa_context_connect(context, NULL, PA_CONTEXT_NOAUTOSPAWN, NULL) < 0) {
    fail("cannot reach the PulseAudio server");
  }
  pa_threaded_mainloop_lock(loop);
  pa_threaded_mainloop_start(loop);
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
      break;
    }
    if (!PA_CONTEXT_IS_GOOD(state)) {
      fail("the PulseAudio connection failed");
    }
    pa_threaded_mainloop_wait(loop);
  }
  const pa_sample_spec spec = {PA_SAMPLE_S16LE, kRate, kChannels};
  stream = pa_stream_new(context, "clicks", &spec, NULL);
  pa_stream_set_state_callback(stream, onStreamState, NULL);
  pa_stream_set_write_callback(stream, onWrite, NULL);
  // A short buffer, so that the clock PulseAudio interpolates has little to
  // account for.
  pa_buffer_attr attr = {(uint32_t)-1, (uint32_t)pa_usec_to_bytes(20000, &spec), (uint32_t)-1,
                         (uint32_t)-1, (uint32_t)-1};
  const pa_stream_flags_t flags =
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY;
  if (pa_stream_connect_playback(stream, NULL, &attr, flags, NULL, NULL) < 0) {
    fail("cannot start a playback stream");
  }
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
      break;
    }
    if (!PA_STREAM_IS_GOOD(state)) {
      fail("the playback stream failed");
    }
    pa_threaded_mainloop_wait(loop);
  }
  pa_threaded_mainloop_unlock(loop);
}

// Microseconds of the stream heard so far, or -1 before PulseAudio knows.
static int64_t heardUs(void) {
  pa_usec_t heard = 0;
  pa_threaded_mainloop_lock(loop);
  const int result = pa_stream_get_time(stream, &heard);
  pa_threaded_mainloop_unlock(loop);
  return result < 0 ? -1 : (int64_t)heard;
}

int main(int argc, char** argv) {
  if (argc != 3 || atoi(argv[1]) < 1 || atoi(argv[2]) < 300) {
    fail("usage: flashclick COUNT PERIOD_MS (PERIOD_MS at least 300)");
  }
  const int count = atoi(argv[1]);
  periodFrames = (uint64_t)atoi(argv[2]) * kRate / 1000;
  firstClickFrame = (uint64_t)(kFirstClickSeconds * kRate);

  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fail("cannot open the X display");
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, screen);
  const Window window = XCreateWindow(
      display, RootWindow(display, screen), 0, 0, (unsigned)DisplayWidth(display, screen),
      (unsigned)DisplayHeight(display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, window);
  XSync(display, False);

  startSound();
  for (int k = 0; k < count; ++k) {
    const int64_t clickUs = (int64_t)((firstClickFrame + (uint64_t)k * periodFrames) *
                                      1000000 / kRate);
    int64_t heard;
    while ((heard = heardUs()) < clickUs) {
      sleepUs(300);
    }
    const int64_t now = realtimeUs();
    XSetWindowBackground(display, window, WhitePixel(display, screen));
    XClearWindow(display, window);
    XSync(display, False);
    const int64_t flashed = realtimeUs();
    // The click was heard as much before now as the clock has gone past it.
    printf("%lld %lld\n", (long long)(now - (heard - clickUs)), (long long)flashed);
    fflush(stdout);
    sleepUs((long)(kFlashSeconds * 1e6));
    XSetWindowBackground(display, window, BlackPixel(display, screen));
    XClearWindow(display, window);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return 0;
}
