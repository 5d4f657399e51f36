// Taking the references: each pattern half held until the camera's
// picture of it settles (picture/half_check.h says what they are).
#ifndef LUMICOR_HALF_REFERENCES_H
#define LUMICOR_HALF_REFERENCES_H

#include "record/feed/frames.h"
#include "record/picture/half_check.h"
#include "record/rig/rig_timing.h"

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

// The wait for the camera to show a half sent at `sent`, bounded on the
// camera's time (its frames' stamps) less the time the host spent away: a
// host stopped for a while after the sending (swapped out, a busy machine)
// finds only what the camera's ring kept meanwhile, and then frames stamped
// long after the sending; those show the half as well as any, and are
// given their time. The host's clock ends only a camera whose stamps stand
// still. The settling of each reference and the halves' coming back to
// them wait alike.
struct HalfWait {
    long long sent;
    long long bound;   // on the camera's time less `away`
    long long away;    // the longest a frame waited for the host, beyond a moment
};

void HalfWaitStart(HalfWait *w, long long sent);
// A frame stamped `stamp` has just been taken.
void HalfWaitSaw(HalfWait *w, long long stamp);
// Whether the wait is over, its newest frame stamped `newest`.
int HalfWaitOver(const HalfWait *w, long long newest);

// How long after a sending any rig this program can pace shows that half,
// while the rig's own lead is not known.
long long HalfShownUs(void);

#endif
