// How this rig's camera sees the display, measured from the camera's own
// frames: its frame period, and how far before a frame's timestamp a half
// must be sent to fill that frame's exposure, or may be sent without
// touching it. Kept from one recording to the next (record/kept.h); a
// recording whose frames do not bear it out measures again, and so does the
// one after a measurement that left the halves further apart than it had to.
#ifndef LUMICOR_RIG_TIMING_H
#define LUMICOR_RIG_TIMING_H

struct RigTiming {
    int measured;          // 1 once the leads below are known
    long long periodUs;    // the camera's frame period
    long long jitterUs;    // how far stamps stray from the period's grid
    // A frame stamped at least newLeadUs after a half was sent shows only
    // that half; one stamped at most oldLeadUs after the next half was sent
    // shows nothing of it.
    long long newLeadUs;
    long long oldLeadUs;
    // 0 when the probes ran out while the halves might yet have gone fewer
    // periods apart: this recording paces on the leads, the next measures
    // them again.
    int keep;
    // 1 when frames disagreed on a lead by more than the stamps stray (a
    // display or host stalled meanwhile, or a refresh whose phase against
    // the frames runs through a cycle): the next recording measures again
    // unless this one's first pass bore every frame out.
    int disturbed;
};

// How many whole frame periods apart two halves must go out when the span
// between the new-half and the old-half leads is `span`: at least one.
long long Periods(long long span, long long period);

#endif
