// tools/soundcheck/playwav.c -- the yardstick of scripts/sound-check.sh
// under wine: a plain Windows player, playing a WAV file through winmm as
// any Windows program may, with nothing of the demo's sound code. Wine's own
// sound path breaks up under load, so the Windows build's figures are read
// against this player's, measured in the same run.
// Plays FILE from its start, over and over, and ends itself after SECONDS.
// Usage: playwav FILE.wav SECONDS
// Built at check time: x86_64-w64-mingw32-gcc -O2 -o playwav.exe playwav.c -lwinmm
#include <windows.h>
#include <mmsystem.h>
#include <stdio.h>
#include <stdlib.h>

static DWORD WINAPI endLater(LPVOID milliseconds) {
  Sleep((DWORD)(UINT_PTR)milliseconds);
  ExitProcess(0);
}

int main(int argc, char** argv) {
  if (argc != 3 || atoi(argv[2]) < 1) {
    fprintf(stderr, "usage: playwav FILE.wav SECONDS\n");
    return 2;
  }
  const DWORD milliseconds = (DWORD)atoi(argv[2]) * 1000;
  if (CreateThread(NULL, 0, endLater, (LPVOID)(UINT_PTR)milliseconds, 0, NULL) == NULL) {
    fprintf(stderr, "playwav: cannot start its timer\n");
    return 1;
  }
  for (;;) {
    if (!PlaySoundA(argv[1], NULL, SND_FILENAME | SND_SYNC | SND_NODEFAULT)) {
      fprintf(stderr, "playwav: PlaySound could not play %s\n", argv[1]);
      return 1;
    }
  }
}
