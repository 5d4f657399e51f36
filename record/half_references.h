// What the camera sees of each pattern half when nothing else is changing:
// the pictures every recorded frame is checked against, and the camera's
// own noise, in which every judgement of a frame is made.
#ifndef LUMICOR_HALF_REFERENCES_H
#define LUMICOR_HALF_REFERENCES_H

#include <stddef.h>

#include "record/frame_tiles.h"
#include "record/half_fit.h"

struct HalfReferences {
    FrameTiles half[2];   // the settled pictures of half 0 and half 1
    HalfBands bands;      // where and how finely they can be told apart
    int width, height;
    size_t frameSize;
    int distinct;         // 1 when the camera tells the halves apart
    int starved;          // 1 when the camera stopped giving frames meanwhile
};

// A frame shows only half h when no band of it holds more than 1.5% of the
// other half (more where the camera's noise does not allow that much).
#define HALF_BLEND_TOLERANCE 0.015

// Sends half 0 and then half 1, each held until the camera's picture of it
// has settled, and keeps the settled pictures. `frame` is scratch
// space for one frame. `stamps` receives every frame's timestamp seen
// meanwhile (up to maxStamps), for the period. Returns how many it stored.
int TakeHalfReferences(HalfReferences *refs, unsigned char *frame, long long *stamps,
                       int maxStamps);

// How frame f (R G B) stands to half h.
void HalfCheck(const HalfReferences *refs, const unsigned char *f, int h, HalfVerdict *v);

#endif
