// The demo's shell: the music stream, the one-time scene set-up, the event
// pump and the fixed sequence of one frame. main (app/main.cpp) runs start-up
// and then pollEvents and drawFrame for ever.
#pragma once

#include "platform/sound.h"

constexpr float kRequiredSoundLibraryVersion = 3.75f;
constexpr int kMixRate = 44100;
constexpr int kSoftwareChannels = 1;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kScreenColorBits = 5;  // asked of each of red, green and blue
constexpr const char* kWindowTitle = "Sand demo";
constexpr const char* kMusicFile = "05reer06.ogg";
constexpr const char* kSandPictureFile = "05sand06.bmp";
constexpr const char* kFontMetricsFile = "05font06.ini";
constexpr const char* kFontPictureFile = "05font06.bmp";

extern FSOUND_STREAM* musicStream;  // set once by main, never closed

// The GL surface every front end asks for before its video mode: `colorBits`
// for each colour channel, a 16-bit depth buffer, double buffering.
void requestGlAttributes(int colorBits);

// A video failure: `format` with SDL's reason in its %s on standard error,
// then SDL shut down and status 1, to the shell and to launchers alike.
[[noreturn]] void failVideo(const char* format);

// Sound output and the looping music stream, silent until it is played. A
// music file that cannot be used gets one line on standard error, and the
// demo goes on without; the sound layer says so itself when no audio device
// opens at the first playback.
void openMusic();

// GL state, line buffers, grain field from the sand picture, then the font.
// A font file that cannot be used gets one line on standard error, and the
// credits are drawn with what there is.
void initScene(int width, int height);

// Drains the event queue; Escape or a quit request stops the music and exits 0.
void pollEvents();

// Simulation to the music position, scene, credits: everything a frame
// draws, without the sleep and the swap.
void renderFrame();

// What renderFrame moves on, without drawing: the simulation to the music
// position and the credits' scroll clock. Replaying frames with it and then
// drawing one gives the picture that drawing them all would give.
void passFrame();

// renderFrame, then a 1 ms sleep and the buffer swap.
void drawFrame();
