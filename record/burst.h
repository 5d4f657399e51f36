// The two phases of a recording, apart from their timing and messages.
#ifndef LUMICOR_BURST_H
#define LUMICOR_BURST_H

#include <stddef.h>
#include <stdint.h>

#include "platform/imaging/imaging.h"

struct Kept;

enum { BURST_CYCLES = 30, BURST_FRAMES = 2 * BURST_CYCLES };

// FRAME_EQUAL: the two halves look the same in the window, so the frame is
// right whatever it shows and there is nothing to check.
enum FrameCheck { FRAME_UNCHECKED, FRAME_PASSED, FRAME_FAILED, FRAME_EQUAL };

// How the capture sent a frame's half: what it knew of the rig then.
enum FrameSend {
    SEND_NONE,        // no frame taken
    SEND_REFERENCE,   // held while the references settled
    SEND_PROBE,       // a probe of the rig's leads
    SEND_COME_BACK,   // sent again and held, for the camera to come back to its picture
    SEND_LEADS,       // paced, the new-half lead before the camera frame aimed at
    SEND_REFRESHES,   // paced, on the display's refreshes as frames proved them
    SEND_HELD,        // taken again with the half held until a frame showed it alone
    SEND_UNCHECKED,   // taken after the fixed wait: the halves could not be checked
    SEND_ALIKE,       // the halves look alike: sent, and the next frame taken
};

struct BurstFrame {
    long long sentUs;    // when its half was sent to the screen
    long long stampUs;   // the camera's timestamp of the frame
    int skipped;         // frames the camera delivered just before it, passed over
    int lost;            // frames the camera lost or damaged just before it
    double share;        // how much of its exposure the frame spent under its half
    FrameCheck check;
    FrameSend send;
    long long leadUs;    // SEND_LEADS: the rig's new-half lead it was aimed with
    long long marginUs;  // SEND_REFRESHES: how far inside what frames proved of the
                         // refreshes it was sent
};

// The rig as a recording left it for the next (record/kept.h).
struct BurstRig {
    long long periodUs;          // the camera's period; 0 where not known
    int leads;                   // the leads below are measured and kept
    long long newLeadUs, oldLeadUs;
    int refreshes;               // the display's refreshes below are known
    double refreshPeriodUs;      // on the camera's clock
    double refreshUs;            // the first at or after the capture's start, on the
                                 // camera's clock
};

struct BurstTiming {
    long long startUs;   // the capture's start, on the camera's clock
    BurstFrame frames[BURST_FRAMES];
    BurstRig rig;
};

struct BurstResult {
    int got;             // frames the camera gave, good or not
    int failed;          // of those, frames that never passed their check
    int lost;            // frames the camera lost or damaged during the capture
    int retaken;         // frames taken again because the camera lost or damaged theirs
    int outOfTime;       // the recording's bound ran out
    int boundSeconds;    // that bound (RecordingBoundUs), whole seconds
    int noMemory;
};

// What the capture is told of the pattern: whether its halves look the
// same in the window, and a fingerprint of its pixels (a pattern edited
// since the last recording is another one, whose pictures were not kept).
struct BurstPattern {
    int alike;
    uint64_t fingerprint;
};

// Shows the pattern halves in turn, on the rig in use (record/feed/feed.h),
// and stores for each one a frame that the camera exposed wholly while that
// half was on screen: frame k under half k % 2, in its slot of `store`
// (frames of the feed's size). It starts from what `kept` holds and leaves
// there what the next recording starts from. Frames that show the wrong half, or that
// the camera lost or damaged, are taken again. It ends early when the
// camera is gone, gives no good frame for a second, or the recording's
// bound runs out. 1 when every slot holds a frame (checked or not; the
// result says which failed).
int CaptureBurst(Kept *kept, BurstPattern pattern, unsigned char *store, size_t frameSize,
                 BurstTiming *timing, BurstResult *result);

#endif
