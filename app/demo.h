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
constexpr const char* kMusicFile = "05reer06.ogg";
constexpr const char* kSandPictureFile = "05sand06.bmp";
constexpr const char* kFontMetricsFile = "05font06.ini";
constexpr const char* kFontPictureFile = "05font06.bmp";

extern FSOUND_STREAM* musicStream;  // set once by main, never closed

// GL state, line buffers, grain field from the sand picture, then the font.
void initScene(int width, int height);

// Drains the event queue; Escape or a quit request stops the music and exits 0.
void pollEvents();

// Simulation to the music position, scene, credits: everything a frame
// draws, without the sleep and the swap.
void renderFrame();

// renderFrame, then a 1 ms sleep and the buffer swap.
void drawFrame();
