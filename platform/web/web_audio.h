// The browser build's own calls on its audio output (platform/web/web_output.cpp),
// beside the sound layer's: the page pauses the sound while its tab is hidden.
// The music's position stands still meanwhile, with an audio context or
// without one, and goes on from there on resuming.
#pragma once

// Suspends the page's audio context: nothing plays, the position stands.
void pauseSoundOutput();

// Resumes it where it stood.
void resumeSoundOutput();
