// What the camera sees of each pattern half when nothing else is changing:
// the pictures every recorded frame is checked against.
#ifndef LUMICOR_HALF_REFERENCES_H
#define LUMICOR_HALF_REFERENCES_H

#include <stddef.h>

struct HalfReferences {
    unsigned char *half[2];   // frame-sized pictures of half 0 and half 1
    size_t frameSize;
    int distinct;             // 1 when the camera tells the halves apart
};

// A frame shows only half h when it lies this close to that half's picture
// on the line between the two pictures: at most 1.5% of its exposure under
// the other half, which is about as fine as 8-bit samples tell.
#define HALF_BLEND_TOLERANCE 0.015

// Sends half 0 and then half 1, each held until the camera's picture of it
// has settled, and keeps the settled pictures. `stamps` receives every
// frame's timestamp seen meanwhile (up to maxStamps), for the period.
// Returns how many it stored.
int TakeHalfReferences(HalfReferences *refs, long long *stamps, int maxStamps);

// The share of frame f's exposure that was spent under half h, as far as
// the pictures tell (0 to 1; -1 when the halves look alike).
double HalfShare(const HalfReferences *refs, const unsigned char *f, int h);

#endif
