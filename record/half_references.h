// What the camera sees of each pattern half when nothing else is changing:
// the pictures every recorded frame is checked against, and the camera's
// own noise, in which every judgement of a frame is made.
#ifndef LUMICOR_HALF_REFERENCES_H
#define LUMICOR_HALF_REFERENCES_H

#include <stddef.h>

#include "record/picture/frame_shift.h"
#include "record/picture/frame_tiles.h"
#include "record/picture/half_fit.h"
#include "record/rig/rig_timing.h"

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
};

// Where the references and the rig's probes hand over each frame they took
// that showed one half wholly, with the moment that half was sent: the
// capture keeps them as frames of the recording. A null sink keeps none.
struct ShownHalfSink {
    void (*keep)(void *context, int half, long long sentUs, long long stampUs,
                 const unsigned char *frame);
    void *context;
};

static inline void HandShownHalf(const ShownHalfSink *sink, int half, long long sentUs,
                                 long long stampUs, const unsigned char *frame)
{
    if (sink && sink->keep)
        sink->keep(sink->context, half, sentUs, stampUs, frame);
}

// A frame shows only half h when no band of it holds more than 1.5% of the
// other half (more where the camera's noise does not allow that much).
#define HALF_BLEND_TOLERANCE 0.015

// Sends half 0 and then half 1 (half 1 first once `rig` is measured),
// each held until the camera's picture of it has settled, and keeps the
// settled pictures. Before the rig is measured, half 0 is taken on its
// change alone and marked provisional unless `sure` asks for the long wait
// that needs no proof. `frame` is scratch space for one frame. `stamps`
// receives every frame's timestamp seen meanwhile (up to maxStamps), for
// the period. Returns how many it stored. The last frame of each settled
// half goes to `shown`.
int TakeHalfReferences(HalfReferences *refs, const RigTiming *rig, int sure, unsigned char *frame,
                       long long *stamps, int maxStamps, const ShownHalfSink *shown);

// Whether `seen` frames over spanUs are too few to say anything of the
// halves: fewer than half of what a camera of framesPerSecond sends (a link
// that starves), or, where the rate is not known, fewer than a settling
// needs. A camera that sends them all and never settles sees no difference.
int FramesTooFewToSettle(int seen, long long spanUs, double framesPerSecond);

// How frame f (R G B) stands to half h, where its picture lines up best
// with the references (v->shiftPx says how far off that is).
void HalfCheck(const HalfReferences *refs, const unsigned char *f, int h, HalfVerdict *v);
// The same for a frame's tiles.
void HalfCheckTiles(const HalfReferences *refs, const FrameTiles *t, int h, HalfVerdict *v);

#endif
