// A 5 x 7 pixel font for the demo picture's captions: capitals, digits and
// a little punctuation; lower case is drawn as capitals, and a character it
// lacks as a blank.
#ifndef LUMICOR_TOOLS_FONT_H
#define LUMICOR_TOOLS_FONT_H

#include "tools/demo_picture/picture.h"

#include <string>

enum { GLYPH_W = 5, GLYPH_H = 7, GLYPH_ADVANCE = 6 };

// Draws text with its top-left corner at (x, y), each font pixel a
// scale x scale square.
void DrawText(Picture &dst, int x, int y, const std::string &text, int scale, Rgb colour);

#endif
