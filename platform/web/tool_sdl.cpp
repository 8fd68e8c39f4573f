// platform/web/tool_sdl.cpp -- SDL_Quit for the command-line tools built to
// run under node: they open no video or sound, and the browser SDL's own
// SDL_Quit prints a note on standard output, which is the tools' result.
#include <SDL.h>

extern "C" void SDL_Quit() {}
