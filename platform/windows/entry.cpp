// platform/windows/entry.cpp -- the demo's Windows entry, in place of SDL's
// SDLmain: WinMain hands SDL the program's instance, sends the messages to
// their files (message_files.h) and calls the demo's main, which SDL.h
// names SDL_main.
#include <SDL_main.h>
#include <windows.h>

#include <cstdlib>

#include "platform/windows/message_files.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  SDL_SetModuleHandle(instance);
  openMessageFiles();
  // The C runtime splits the command line as a console program's is split.
  std::exit(SDL_main(__argc, __argv));
}
