// A rig in virtual time: the feed a recording runs on (record/feed/feed.h)
// over a simulated camera and display, with no X server, no thread and no
// wall clock. The clock moves only when the capture waits: a grab with a
// timeout jumps to the next frame's arrival or to the timeout, sleepUntil
// jumps to its moment. Sending a half and taking a frame's pixels take no
// time. So a recording runs in milliseconds, and the same way every time
// for the same settings and seed.
//
// The camera's finished frames wait in a ring of four, the frame the
// capture took last among them, as the real backends' rings do: while the
// ring is full the camera's new frames are lost. A grab passes over the
// damaged frames it meets (CAM_BAD_FRAMES when only those came).
#ifndef LUMICOR_RIG_SIM_H
#define LUMICOR_RIG_SIM_H

#include <stdint.h>

#include "record/feed/feed.h"
#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_truth.h"

struct SimRig;

// A rig whose clock reads 0, showing the live view; the pictures are
// copied. Null when the pictures are not the frames' size.
SimRig *SimRigNew(const RigSettings *s, const RigPictures *pictures);
void SimRigFree(SimRig *sim);

// The feed over this rig, valid while the rig is.
const Feed *SimRigFeed(SimRig *sim);

const RigSettings *SimRigSettingsOf(const SimRig *sim);
const RigScreen *SimRigScreenOf(const SimRig *sim);
int64_t SimRigNowNs(const SimRig *sim);

// Between recordings: the window shows the live view, whose grabs take
// every frame the camera makes, for `ms`.
void SimRigIdle(SimRig *sim, double ms);

// The camera frame the host stamped stampUs; -1 when none was.
int64_t SimRigFrameOfStamp(const SimRig *sim, long long stampUs);

// What frame k truly saw of the screen as it stands now (sends after its
// delivery cannot change it).
void SimRigTruth(const SimRig *sim, int64_t k, RigFrameTruth *t);

struct SimRigCounts {
    long long shows;       // halves drawn
    long long taken;       // frames grabs handed out
    long long overflowed;  // frames lost to a full ring during recordings
    long long rendered;    // frames whose pixels were made
};
void SimRigCountsOf(const SimRig *sim, SimRigCounts *c);

#endif
