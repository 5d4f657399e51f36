// What a recording's capture holds while it runs, in one place: the frames
// and their timing, the pictures they are checked against, what became of
// each slot, and every stamp the camera delivered, for the losses. The
// capture (record.cpp) owns it from start to end; the paced passes and the
// counts work on it.
#ifndef LUMICOR_CAPTURE_STATE_H
#define LUMICOR_CAPTURE_STATE_H

#include <stddef.h>

#include "record/burst.h"
#include "record/picture/half_check.h"
#include "record/rig/refresh_lattice.h"
#include "record/rig/rig_timing.h"

enum {
    // The references settle in a few dozen frames; the period needs no more.
    CAPTURE_REFERENCE_STAMPS = 256,
    // Every frame of a 20 s bound at up to 200 frames/s; a stamp beyond goes
    // unlogged, and only the loss counts miss it.
    CAPTURE_DELIVERIES = 4096,
};

struct Capture {
    unsigned char *store;         // BURST_FRAMES frames, frame k at k * frameSize
    size_t frameSize;
    BurstTiming *timing;          // per frame: sent, stamp, counts, share, check
    HalfReferences *refs;         // the settled picture of each half: kept from the
                                  // recording before while its frames fit them
    RigTiming *rig;               // the rig's timing: kept likewise (record/kept.h)
    RefreshEvidence *refreshes;   // what frames showed of the display's refreshes: kept
                                  // likewise
    RefreshLattice *lattice;      // the refreshes those frames leave (kept too)
    int latticeMissed;            // a frame sent on them showed the wrong half: this
                                  // recording paces on the leads alone
    FrameSend shownSend;          // how the halves whose frames KeepShownHalf takes are sent
    FrameSend shownBeforeProbes;  // ... and, while the probes run, the half sent before them
    long long probesFromUs;       // ... which was sent before this
    int picturesOwn;              // they were taken by this recording
    int picturesRetaken;          // the frames stopped fitting them; they were taken anew
    int rigMeasuredAgain;         // a pass's frames did not bear the rig out; it was
                                  // measured again
    long long periodUs;           // the period from the references' stamps; 0 when unknown
    long long deadlineUs;         // the recording's bound, on the camera's clock
    int taken[BURST_FRAMES];      // the slot holds a frame taken for it
    int good[BURST_FRAMES];       // ... and that frame showed only its half
    int linkLost[BURST_FRAMES];   // a pass found the slot's frame lost or damaged on the way
    long long lostAt[BURST_FRAMES];   // ... the time of the grid place it should have filled
    int early[BURST_FRAMES];      // the references or the rig's probes took its frame, not
                                  // yet judged
    int comeBackPending;          // the pictures were taken, the rig measured on them, and
                                  // the camera's coming back to them is yet to be seen in
                                  // the frames of the first pass
    int followRetaken;            // pictures the camera did not come back to were taken
                                  // again this recording
    int settledOver[BURST_FRAMES];   // the slot held a frame when the pictures settled:
                                  // the references' own, or one from before them
    int wrongAtFirst;             // frames the first paced pass took that showed the wrong half
    int offPicture;               // frames of the pass being judged that did not fit the
                                  // references at all, or only in part, or stood further
                                  // off them than a shaky mount moves a picture
    // Buffers, allocated by OpenCapture and freed by CloseCapture alone.
    unsigned char *frame;         // one frame: what each grab lands in first
    unsigned char *spare;         // one frame: a late frame's picture whose place has no slot
    long long *referenceStamps;   // CAPTURE_REFERENCE_STAMPS: the references' frames
    long long *deliveries;        // CAPTURE_DELIVERIES: every good frame's stamp
    long long *places;            // ... and the grid place each fills
    unsigned char *moved;         // ... 1 where a late stamp was moved a place back
};

// Slot k of the store.
static inline unsigned char *CaptureSlot(const Capture *c, int k)
{
    return c->store + (size_t)k * c->frameSize;
}

#endif
