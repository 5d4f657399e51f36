// What the camera sees of each pattern half when nothing else is changing:
// the pictures every recorded frame is checked against, and the camera's
// own noise, in which every judgement of a frame is made; and how a frame
// stands to them.
#ifndef LUMICOR_HALF_CHECK_H
#define LUMICOR_HALF_CHECK_H

#include <stddef.h>

#include "record/picture/frame_shift.h"
#include "record/picture/frame_tiles.h"
#include "record/picture/half_fit.h"

// The first frames the settling of a half saw: how long after the half was
// sent each was stamped, and its tiles. The rig's timing starts from them.
enum { HALF_ARRIVAL_FRAMES = 8 };
struct HalfArrival {
    int n;
    long long afterUs[HALF_ARRIVAL_FRAMES];
    FrameTiles t[HALF_ARRIVAL_FRAMES];
    long long steadyAfterUs;   // how long after the sending the settled frames began
};

// The pictures stand where the camera rested while they settled (the mean
// of their frames' places), each kept for every offset a frame may stand at.
struct HalfReferences {
    ShiftedTiles half[2]; // the settled pictures of half 0 and half 1
    HalfBands bands;      // where and how finely they can be told apart
    int width, height;
    size_t frameSize;
    int distinct;         // 1 when the camera tells the halves apart
    int starved;          // 1 when the camera stopped giving frames meanwhile
    int scarce;           // 1 when too few frames came for a half to settle
    int provisional;      // half 0 may be what the screen showed before it
    HalfArrival arrival[2];
    HalfArrival cameBack[2];   // the same for each half sent again (halves_come_back.h)
};

// A frame shows only half h when no band of it holds more than 1.5% of the
// other half (more where the camera's noise does not allow that much).
#define HALF_BLEND_TOLERANCE 0.015

// How frame f (R G B) stands to half h, where its picture lines up best
// with the references (v->shiftPx says how far off that is).
void HalfCheck(const HalfReferences *refs, const unsigned char *f, int h, HalfVerdict *v);
// The same for a frame's tiles.
void HalfCheckTiles(const HalfReferences *refs, const FrameTiles *t, int h, HalfVerdict *v);

#endif
