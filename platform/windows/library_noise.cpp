// platform/windows/library_noise.cpp -- the libraries under SDL on Windows
// print nothing of their own: nothing to hold back.
#include "platform/library_noise.h"

void holdBackLibraryNoise() {}
