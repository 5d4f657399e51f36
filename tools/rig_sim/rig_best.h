// The best capture time any schedule could reach on a rig's timeline,
// from the true timeline alone (none of the capture's estimates).
//
// A schedule is `count` camera frames j_1 < j_2 < ... < j_count, frame j_i
// wholly showing half (i - 1) % 2 (every row of it saw that half alone
// during its exposure), and the sends that make it so, none before fromNs
// (the capture's start). Until its first change reaches the screen, the
// screen shows what it showed at fromNs, which is not half 0 (the live
// view between recordings, or half 1, which a recording leaves up). The
// link's lost and damaged frames cannot be in it.
//
// Its time is the span of its frames: from the delivery of j_0, the newest
// frame before j_1 that its first change leaves wholly showing what stood
// before, to the moment the host has j_count (its arrival). So every frame
// is charged with every camera period since the last frame that showed one
// picture alone: a rig on which a half can follow the other in the very
// next frame has a best of exactly `count` periods; one on which only
// every other frame can show a half wholly, 2 * count.
//
// The best schedule is the one whose last frame arrives first and, of
// those, whose j_0 is newest. A change between frames a < b of the
// schedule must reach the screen within [hi_a, lo_b], where [lo, hi] is
// the span of the screen's timeline a frame looks at (RigFrameWindowNs),
// and the moments at which it can reach the screen are the display's
// refreshes, after any stall, plus the delay. Both the windows and the
// earliest such moment after a given one move later with the frame, so
// taking at every step the first frame that can follow is best (any other
// schedule's i-th frame is no earlier than this one's, by induction), and
// walking back from that last frame, the latest frame that can precede
// gives the newest j_0. Two passes over the frames, no search.
//
// A recording is compared on the same span: from the delivery of this
// j_0 to the moment its capture returned (it returns as it takes its last
// frame): RigBest.originNs is where both spans start. The best is over
// schedules that take the halves in turn, as the capture's passes do; its
// retakes fill the slots left over in any order, so a recording whose
// every frame is right may still come in a period or two under it.
#ifndef LUMICOR_RIG_BEST_H
#define LUMICOR_RIG_BEST_H

#include <stdint.h>

#include "tools/rig_sim/rig.h"

struct RigBest {
    int count;
    int64_t origin;     // j_0
    int64_t first;      // j_1
    int64_t last;       // j_count
    int64_t originNs;   // j_0's delivery: where the span starts
    int64_t endNs;      // j_count's arrival: where it ends
    int64_t spanNs;
};

// The best schedule of `count` frames from fromNs on; its frames into
// `frames` (count of them) unless null. 0 when no schedule of `count`
// frames exists within 1000 periods a frame (a link that loses everything).
int RigBestSchedule(const RigSettings *s, int64_t fromNs, int count, int64_t *frames,
                    RigBest *best);

#endif
