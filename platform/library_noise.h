// The libraries under SDL that print diagnostics of their own, held back so
// that a failure is told once, in the demo's own line with SDL's reason.
// Each platform has its own (Linux: ALSA's and Wayland's).
#pragma once

// Before SDL starts its video or its audio; once is enough, again is harmless.
void holdBackLibraryNoise();
