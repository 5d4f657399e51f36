// The demo picture: the live view as grabbed from the window, the two
// pattern halves, and the recording's first frames, each framed in the
// colour of the half it was taken under, all captioned.
#ifndef LUMICOR_TOOLS_SHEET_H
#define LUMICOR_TOOLS_SHEET_H

#include "tools/demo_picture/picture.h"

#include <cstdio>
#include <vector>

enum { SHEET_FRAMES = 8, SHEET_COLUMNS = 4, SHEET_BORDER = 4 };

extern const Rgb kHalfColour[2];

struct SheetInput {
    Picture live;                // the window, as grabbed
    Picture pattern;             // the whole pattern file; half 0 is its lower half
    std::vector<Picture> frames; // the video's first frames
    std::vector<int> halves;     // the half of each of those frames
};

// Lays the picture out and says on layout where each part went, one line a
// part: "live X Y W H", "half H X Y W H", "frame K half H X Y W H" (the
// image inside the border; the border is SHEET_BORDER wide around it).
Picture MakeSheet(const SheetInput &in, FILE *layout);

#endif
