// The soundtrack's arrangement: every note of one 56-bar pass, and the
// automation that shapes the pads over the pass. It knows bars, steps and
// pitches only; how a note sounds belongs to the voices, where it goes to the
// mixer.
#pragma once

#include <vector>

enum class Voice { Kick, Snare, ClosedHat, OpenHat, Crash, Stab, Riser, Bass, Pad, Arp, Lead };

struct Note {
  Voice voice;
  double step;     // start, in sixteenths from the start of the loop
  double length;   // how long the note is held, in sixteenths
  int pitch;       // MIDI note number; drums ignore it
  float velocity;  // 0..1
  float pan;       // -1 left .. 1 right
};

// One pass of the loop, in the order the sections play.
std::vector<Note> composeScore();

// Cut-off of the pad filter at a point of the loop, in bars from its start.
// Opens through the intro, closes through the outro, and meets itself where
// the loop wraps.
double padCutoffHz(double loopBar);
