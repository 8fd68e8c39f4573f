// score.cpp -- the arrangement: sections, chords, drum and bass patterns,
// arpeggios and melodies, written out as notes of one pass of the loop.
#include "tools/soundtrack/score.h"

#include <array>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/soundtrack/timing.h"

namespace {

// A minor throughout, one chord per bar.
struct Chord {
  const char* name;
  int bassRoot;                // MIDI, between D2 and C3
  std::array<int, 3> voicing;  // pad notes around middle C, voice-led
};

const Chord kChords[] = {
    {"Am", 45, {57, 60, 64}}, {"F", 41, {57, 60, 65}},  {"C", 48, {55, 60, 64}},
    {"G", 43, {55, 59, 62}},  {"Dm", 38, {57, 62, 65}}, {"E", 40, {56, 59, 64}},
};

// Drum lines: one character per sixteenth of a bar; X loud, x normal, o soft, . rest.
struct DrumPattern {
  const char* kick;
  const char* snare;
  const char* closedHat;
  const char* openHat;
};

const DrumPattern kPulse = {"X...............", "", "", ""};
const DrumPattern kBuild = {"X.......x.......", "", "..o...o...o...o.", ""};
const DrumPattern kGroove = {"X...x...x...x...", "....x.......x...", "..x...x...x...x.", ""};
const DrumPattern kGroove16 = {"X...x...x...x...", "....x.......x...", "o.x.o.xoo.x.o.xo", ""};
const DrumPattern kDrive = {"X...x...x...x...", "....x.......x..o", "oo.ooo.ooo.ooo.o",
                            "..x...x...x...x."};
const DrumPattern kOutro = {"X.......x.......", "", "..o...o...o...o.", ""};

// Replaces the snare line in the last bar before a new section.
const char* const kFillSnare = "....x...o.o.xxxX";

// Bass lines: R root, O octave above, 5 fifth, - holds the note before, . rest.
const char* const kBassOffbeat = "..R-..R-..R-..R-";
const char* const kBassDrive = "R-O-R-O-R-O-R-OR";
const char* const kBassSync = "R-.R..R-5-.O-.5-";
const char* const kBassWhole = "R---------------";

// Arpeggios: a digit picks a chord tone counted upward from the voicing one
// octave up (0-2) and two octaves up (3-5); . rest.
const char* const kArpSparse = "0...2...1...3...";
const char* const kArpEighths = "0.2.1.3.0.2.1.4.";
const char* const kArpRoll = "0120120120120120";
const char* const kArpWave = "0123432101234321";

// Melodies: eight eighth notes per bar, a note name, - to hold, . to rest.
using Melody = std::array<const char*, 8>;

const Melody kLeadTheme = {
    "E5 - - D5 C5 - A4 -", "C5 - - A4 F5 - E5 -", "E5 - - D5 C5 - G4 -", "B4 - - C5 D5 - - -",
    "E5 - - D5 C5 - A4 -", "C5 - - A4 F5 - A5 -", "G5 - - E5 C5 - D5 -", "B4 - - - D5 - - .",
};
const Melody kLeadAnswer = {
    "A5 - G5 E5 - - C5 D5", "E5 - - C5 - - A4 C5", "G5 - E5 C5 - - G4 C5", "D5 - B4 G4 - - - .",
    "A5 - G5 E5 - - C5 D5", "E5 - - F5 - - A5 -",  "G5 - - E5 - D5 C5 -",  "B4 - - - - - - .",
};
const Melody kLeadPeak = {
    "A5 - - G5 F5 - E5 -", "D5 - - E5 F5 - G5 -", "G#5 - - E5 B4 - E5 -", "A5 - - - E5 - C5 -",
    "A5 - - G5 F5 - E5 -", "D5 - - E5 F5 - G5 -", "B5 - - G#5 E5 - D5 -", "C5 - B4 - A4 - - .",
};

// Level of the downbeat accent on bars that do not open a section.
constexpr float kAccent = 0.35f;

struct Section {
  int bars;
  const char* chords;  // names, one per bar, repeated through the section
  const DrumPattern* drums;
  const char* bass;  // nullptr: no bass
  const char* arp;   // nullptr: no arpeggio
  float arpLevel;
  const Melody* lead;  // nullptr: no melody
  float crash;         // downbeat accent of the section's first bar
  float stab;          // chord stab on every downbeat; 0: none
  bool fill;           // snare fill in the last bar
  bool riser;          // noise sweep through the last bar
};

// The 56 bars: a four-bar intro that builds, five eight-bar sections of
// groove, and a twelve-bar outro that thins out into what the intro starts with.
// The first column counts the section's bars.
// clang-format off
const Section kSections[] = {
    //  chords      drums        bass          arp          level  lead          crash    stab  fill   riser
    {2, "Am F",     &kPulse,     nullptr,      nullptr,     0.0f,  nullptr,      kAccent, 0.0f, false, false},
    {2, "C G",      &kBuild,     nullptr,      kArpSparse,  0.5f,  nullptr,      kAccent, 0.0f, true,  true},
    {8, "Am F C G", &kGroove,    kBassOffbeat, kArpEighths, 0.7f,  nullptr,      1.0f,    0.8f, true,  false},
    {8, "Am F C G", &kGroove16,  kBassDrive,   kArpRoll,    0.55f, &kLeadTheme,  1.0f,    0.8f, true,  false},
    {8, "Dm F C E", &kGroove16,  kBassSync,    kArpWave,    0.75f, nullptr,      1.0f,    0.8f, true,  true},
    {8, "Am F C G", &kDrive,     kBassDrive,   kArpRoll,    0.55f, &kLeadAnswer, 1.0f,    0.8f, true,  true},
    {8, "F G E Am", &kDrive,     kBassDrive,   kArpWave,    0.65f, &kLeadPeak,   1.0f,    0.8f, true,  false},
    {4, "Am F C G", &kOutro,     kBassWhole,   kArpEighths, 0.6f,  nullptr,      1.0f,    0.0f, false, false},
    {4, "Am F C G", &kPulse,     nullptr,      kArpSparse,  0.5f,  nullptr,      kAccent, 0.0f, false, false},
    {4, "Am F C G", &kPulse,     nullptr,      nullptr,     0.0f,  nullptr,      kAccent, 0.0f, false, false},
};
// clang-format on

std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;)
    result.push_back(word);
  return result;
}

// A slip in the tables above stops the generator rather than composing nonsense.
void require(bool condition, const std::string& what) {
  if (!condition)
    throw std::logic_error("score: " + what);
}

const Chord& chordNamed(const std::string& name) {
  for (const Chord& chord : kChords) {
    if (name == chord.name)
      return chord;
  }
  throw std::logic_error("score: unknown chord " + name);
}

// "C5" is 72, "G#4" is 68.
int pitchNamed(const std::string& name) {
  static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int pitch = kSemitones[name[0] - 'A'];
  size_t octaveAt = 1;
  if (name[1] == '#') {
    ++pitch;
    ++octaveAt;
  }
  return pitch + 12 * (std::stoi(name.substr(octaveAt)) + 1);
}

float hitVelocity(char symbol) {
  switch (symbol) {
    case 'X':
      return 1.0f;
    case 'x':
      return 0.7f;
    case 'o':
      return 0.4f;
    default:
      return 0.0f;
  }
}

void addDrumLine(std::vector<Note>& score, Voice voice, int bar, const char* line, float pan) {
  for (int i = 0; line[i] != '\0'; ++i) {
    const float velocity = hitVelocity(line[i]);
    if (velocity > 0)
      score.push_back({voice, double(bar * kStepsPerBar + i), 1.0, 0, velocity, pan});
  }
}

// Pattern lines where - extends the note before: each symbol starts a note
// whose length runs over the holds that follow it.
template <typename PitchOf>
void addHeldLine(std::vector<Note>& score, Voice voice, double firstStep, double stepsPerSymbol,
                 const std::vector<std::string>& symbols, float velocity, PitchOf pitchOf) {
  for (size_t i = 0; i < symbols.size(); ++i) {
    if (symbols[i] == "-" || symbols[i] == ".")
      continue;
    size_t end = i + 1;
    while (end < symbols.size() && symbols[end] == "-")
      ++end;
    score.push_back({voice, firstStep + i * stepsPerSymbol, (end - i) * stepsPerSymbol,
                     pitchOf(symbols[i]), velocity, 0.0f});
  }
}

std::vector<std::string> characters(const char* line) {
  std::vector<std::string> result;
  for (const char* c = line; *c != '\0'; ++c)
    result.push_back(std::string(1, *c));
  return result;
}

void addBass(std::vector<Note>& score, int bar, const char* line, const Chord& chord) {
  addHeldLine(score, Voice::Bass, bar * kStepsPerBar, 1.0, characters(line), 0.9f,
              [&](const std::string& symbol) {
                return chord.bassRoot + (symbol == "O" ? 12 : symbol == "5" ? 7 : 0);
              });
}

void addArp(std::vector<Note>& score, int bar, const char* line, float level, const Chord& chord) {
  for (int i = 0; line[i] != '\0'; ++i) {
    if (line[i] == '.')
      continue;
    const int tone = line[i] - '0';
    const int pitch = chord.voicing[tone % 3] + 12 * (1 + tone / 3);
    const float accent = i % 4 == 0 ? 1.0f : 0.75f;
    const float pan = i % 2 == 0 ? -0.35f : 0.35f;
    score.push_back({Voice::Arp, double(bar * kStepsPerBar + i), 1.0, pitch, level * accent, pan});
  }
}

void addStab(std::vector<Note>& score, int bar, float level, const Chord& chord) {
  for (int pitch : chord.voicing) {
    score.push_back({Voice::Stab, double(bar * kStepsPerBar), 1.0, pitch, level, 0.0f});
  }
}

void addPad(std::vector<Note>& score, int bar, const Chord& chord) {
  for (int pitch : chord.voicing) {
    score.push_back({Voice::Pad, double(bar * kStepsPerBar), kStepsPerBar, pitch, 0.8f, 0.0f});
  }
}

void addMelody(std::vector<Note>& score, int firstBar, const Melody& melody) {
  std::vector<std::string> symbols;
  for (const char* line : melody) {
    const std::vector<std::string> bar = words(line);
    require(bar.size() == 8, std::string("a melody bar that is not eight eighths: ") + line);
    symbols.insert(symbols.end(), bar.begin(), bar.end());
  }
  addHeldLine(score, Voice::Lead, firstBar * kStepsPerBar, 2.0, symbols, 0.85f, pitchNamed);
}

void addBar(std::vector<Note>& score, const Section& section, int bar, int barInSection) {
  const std::vector<std::string> chordNames = words(section.chords);
  const Chord& chord = chordNamed(chordNames[barInSection % chordNames.size()]);
  const bool lastBar = barInSection == section.bars - 1;
  const DrumPattern& drums = *section.drums;

  const float accent = barInSection == 0 ? section.crash : kAccent;
  score.push_back({Voice::Crash, double(bar * kStepsPerBar), 1.0, 0, accent, 0.0f});
  if (section.stab > 0)
    addStab(score, bar, section.stab, chord);
  addDrumLine(score, Voice::Kick, bar, drums.kick, 0.0f);
  addDrumLine(score, Voice::Snare, bar, lastBar && section.fill ? kFillSnare : drums.snare, 0.0f);
  addDrumLine(score, Voice::ClosedHat, bar, drums.closedHat, 0.3f);
  addDrumLine(score, Voice::OpenHat, bar, drums.openHat, -0.2f);
  if (lastBar && section.riser) {
    score.push_back({Voice::Riser, double(bar * kStepsPerBar), kStepsPerBar, 0, 0.8f, 0.0f});
  }
  if (section.bass != nullptr)
    addBass(score, bar, section.bass, chord);
  if (section.arp != nullptr)
    addArp(score, bar, section.arp, section.arpLevel, chord);
  addPad(score, bar, chord);
}

}  // namespace

std::vector<Note> composeScore() {
  std::vector<Note> score;
  int bar = 0;
  for (const Section& section : kSections) {
    for (int i = 0; i < section.bars; ++i)
      addBar(score, section, bar + i, i);
    if (section.lead != nullptr)
      addMelody(score, bar, *section.lead);
    bar += section.bars;
  }
  require(bar == kLoopBars, "the sections do not add up to the loop");
  return score;
}

double padCutoffHz(double loopBar) {
  struct Key {
    double bar;
    double hz;
  };
  static const Key kKeys[] = {{0, 350},   {4, 2000},  {20, 2200}, {28, 2600},
                              {36, 3000}, {44, 3200}, {50, 1200}, {56, 350}};
  loopBar = std::fmod(loopBar, kLoopBars);
  size_t i = 1;
  while (kKeys[i].bar < loopBar)
    ++i;
  const Key& a = kKeys[i - 1];
  const Key& b = kKeys[i];
  const double f = (loopBar - a.bar) / (b.bar - a.bar);
  return a.hz * std::pow(b.hz / a.hz, f);  // even steps in pitch, not in Hz
}
