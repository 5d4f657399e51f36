// A display that shows nothing new for 60 ms twice a second (a compositor
// or a GPU busy elsewhere), a process's first recording started at every
// phase of its stalls. A stall during the references or the probes keeps a
// half off the screen while the frames go on: what those frames show is no
// lead, and where it was taken for one, the first pass sent every half too
// late or too soon, found the leads wrong, and the halves were sent again
// and held and the rig measured again. Every recording is whole, every
// frame passed and right by the rig's truth, and no more halves drawn than
// the stalls' own frames cost to take again.
#include <gtest/gtest.h>

#include <stdint.h>

#include "record/burst.h"
#include "tests/rig_sim/first_burst.h"
#include "tools/rig_sim/rig_sim.h"

namespace {

// Sixty frames, the references and probes before them (about eight
// sendings), and the frames the stalls spoil in a pass, each taken again.
const long long kMostShows = 72;

TEST(DisplayStalls, ProbesDuringAStallTakeNoLeadFromFramesTheStallKeptTheHalfFrom) {
    RigPictures pictures;
    ASSERT_TRUE(RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    RigSettings s;
    RigSettingsInit(&s, 320, 240, 30.0);
    s.display.stallMs = 60;
    s.display.stallEveryMs = 500;
    // The recording starts every 8 ms across the stalls' cycle; a stall
    // lasts longer than that, so each sending of the references and the
    // probes meets one in some of the runs.
    for (int phaseMs = 0; phaseMs < 500; phaseMs += 8) {
        SCOPED_TRACE(testing::Message() << "started " << phaseMs << " ms into the cycle");
        SimRig *sim = SimRigNew(&s, &pictures);
        ASSERT_NE(sim, nullptr);
        SimRigIdle(sim, 1000 + phaseMs);
        static BurstTiming timing;
        static FirstBurst run;
        RunFirstBurst(SimRigFeed(sim), &timing, &run);
        EXPECT_EQ(run.said, "");
        EXPECT_EQ(run.whole, 1);
        for (int k = 0; k < BURST_FRAMES; k++) {
            EXPECT_EQ(timing.frames[k].check, FRAME_PASSED) << "frame " << k;
            int64_t frame = SimRigFrameOfStamp(sim, timing.frames[k].stampUs);
            ASSERT_GE(frame, 0) << "frame " << k;
            RigFrameTruth truth;
            SimRigTruth(sim, frame, &truth);
            EXPECT_EQ(truth.only, k % 2) << "frame " << k << " by the rig's truth";
        }
        SimRigCounts counts;
        SimRigCountsOf(sim, &counts);
        EXPECT_LE(counts.shows, kMostShows);
        SimRigFree(sim);
    }
}

}  // namespace
