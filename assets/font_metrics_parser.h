// The font metrics reader's text half: turns the metrics file's text into the
// font's fields. BitmapFont::loadFontMetrics reads the file and hands its text
// here; the fuzz target calls it straight from memory.
#pragma once

#include "assets/bitmap_font.h"

// Fills lineHeight, base and the glyphs named by records from `text`, a
// NUL-terminated copy of the metrics file. False when the header gives no
// positive, finite texture width and height.
bool parseFontMetrics(BitmapFont& font, const char* text);
