// Frames in step with the display's refresh, or not, as the viewer asked.
// The SDLs the demo runs on take the wish at different moments, so start-up
// calls both: each platform acts in the one its SDL reads and does nothing in
// the other. Linux (sdl12-compat) reads its environment when SDL starts;
// SDL 1.2 on Windows takes a GL attribute before the video mode is set.
#pragma once

// Before SDL starts. A viewer's own setting in the environment wins.
void askVsyncBeforeVideo(bool on);

// With the GL attributes, after SDL has started and before the video mode.
void askVsyncWithGlAttributes(bool on);
