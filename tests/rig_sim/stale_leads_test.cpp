// A rig whose leads move after they were measured, as a display on a clock
// of its own moves them: the capture notices leads that stopped holding
// within a few frames and goes a period further apart at once, rather than
// spending a whole pass on them and measuring again. (The table's drifting
// rows over ten recordings: drifting_rigs_test.cpp.)
#include <gtest/gtest.h>

#include <vector>

#include "record/burst.h"
#include "record/feed/feed.h"
#include "record/kept.h"
#include "record/paced_pass.h"
#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_sim.h"

namespace {

// One refresh of the 60 Hz display, in microseconds.
const long long kRefreshUs = 16667;

struct Rig {
    RigPictures pictures;
    SimRig *sim = nullptr;
    Kept kept;
    std::vector<unsigned char> store;
    size_t frameSize = 0;
    BurstTiming timing;

    bool Open(const RigSettings &s)
    {
        if (!RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", s.width, s.height))
            return false;
        sim = SimRigNew(&s, &pictures);
        if (!sim)
            return false;
        FeedUse(SimRigFeed(sim));
        KeptForget(&kept);
        frameSize = (size_t)s.width * s.height * 3;
        store.resize(frameSize * BURST_FRAMES);
        return true;
    }
    ~Rig()
    {
        FeedUse(NULL);
        if (sim)
            SimRigFree(sim);
    }
    // One recording after `idleMs` of live view; the halves it drew.
    long long Record(double idleMs, int *whole)
    {
        SimRigIdle(sim, idleMs);
        SimRigCounts before, after;
        SimRigCountsOf(sim, &before);
        BurstPattern pattern = {0, 0x5EEDull};
        BurstResult result;
        *whole = CaptureBurst(&kept, pattern, store.data(), frameSize, &timing, &result);
        SimRigCountsOf(sim, &after);
        return after.shows - before.shows;
    }
    // Every frame of the last recording passed and, by the truth, showed
    // its own half in every row.
    void ExpectEveryFrameRight()
    {
        for (int k = 0; k < BURST_FRAMES; k++) {
            int64_t frame = SimRigFrameOfStamp(sim, timing.frames[k].stampUs);
            ASSERT_GE(frame, 0) << "slot " << k;
            RigFrameTruth t;
            SimRigTruth(sim, frame, &t);
            EXPECT_EQ(k % 2, t.only) << "slot " << k;
            EXPECT_EQ(FRAME_PASSED, timing.frames[k].check) << "slot " << k;
        }
    }
};

// The camera model's default rig: a 60 Hz display locked to a camera at 30
// frames/s, where each half can follow the other in the very next frame.
RigSettings LockedRig()
{
    RigSettings s;
    RigSettingsInit(&s, 320, 240, 30.0);
    return s;
}

TEST(DriftingRig, LeadsThatStoppedHoldingAreNoticedWithinAFewFrames) {
    Rig rig;
    ASSERT_TRUE(rig.Open(LockedRig()));
    int whole = 0;
    rig.Record(2000, &whole);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(rig.kept.rig.measured);
    ASSERT_EQ(1, PacedApart(&rig.kept.rig));
    // As if the refresh had drifted a whole refresh since: every half sent
    // on these leads reaches the screen during the frame before its own.
    rig.kept.rig.newLeadUs += kRefreshUs;
    rig.kept.rig.oldLeadUs += kRefreshUs;
    long long shows = rig.Record(1500, &whole);
    ASSERT_TRUE(whole);
    rig.ExpectEveryFrameRight();
    // Sixty halves for the frames, and the few sent on the stale leads
    // before their frames said so; not a whole pass of them, nor a
    // measurement's probes on top.
    EXPECT_LE(shows, BURST_FRAMES + 12);
    // It went a period further apart, and the next recording paces on
    // that.
    EXPECT_TRUE(rig.kept.rig.measured);
    EXPECT_EQ(2, PacedApart(&rig.kept.rig));
}

}  // namespace
