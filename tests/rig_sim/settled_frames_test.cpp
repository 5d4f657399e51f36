// A process's first recording: the three frames each half's picture settled
// on show that half, steadily, and are the recording's first frames of it
// (slots 0, 2 and 4 for half 0, then 1, 3 and 5), rather than frames the
// camera would have to take again; so are the frames that still showed a
// half wholly after the next sending went out, before it reached them.
// Each was still judged against the settled pictures, and the simulator's
// truth says each saw its half alone.
#include <gtest/gtest.h>

#include <string.h>

#include "record/burst.h"
#include "tests/rig_sim/first_burst.h"
#include "tools/rig_sim/rig_sim.h"
#include "tools/rig_sim/rig_table.h"

namespace {

// The table's rig of that name, idle a second, then a process's first
// recording on it; NULL where the table has no such rig.
SimRig *FirstBurstOn(const char *name, BurstTiming *timing, FirstBurst *run)
{
    static RigPictures pictures;
    static int loaded = RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240);
    if (!loaded)
        return NULL;
    RigRow rows[64];
    int n = RigTableRows(rows, 64, 320, 240);
    for (int i = 0; i < n; i++) {
        if (strcmp(rows[i].name, name))
            continue;
        SimRig *sim = SimRigNew(&rows[i].settings, &pictures);
        if (!sim)
            return NULL;
        SimRigIdle(sim, 1000);
        RunFirstBurst(SimRigFeed(sim), timing, run);
        return sim;
    }
    return NULL;
}

TEST(SettledFrames, EachHalfsThreeSettledFramesAreItsFirstSlotsAndSeeItAlone) {
    // A global shutter on the default rig, a rolling one that stamps a
    // frame before its last rows are exposed, and a slow camera.
    for (const char *name : {"60 Hz, locked", "webcam vga, 30 frames/s", "3.75 frames/s"}) {
        SCOPED_TRACE(name);
        static BurstTiming timing;
        static FirstBurst run;
        SimRig *sim = FirstBurstOn(name, &timing, &run);
        ASSERT_NE(sim, nullptr);
        EXPECT_EQ(run.said, "");
        EXPECT_EQ(run.whole, 1);
        EXPECT_EQ(run.result.failed, 0);
        for (int half = 0; half < 2; half++) {
            SCOPED_TRACE(half);
            int64_t first = SimRigFrameOfStamp(sim, timing.frames[half].stampUs);
            ASSERT_GE(first, 0);
            for (int j = 0; j < 3; j++) {
                const BurstFrame &f = timing.frames[half + 2 * j];
                SCOPED_TRACE(half + 2 * j);
                // One sending, three frames of the camera in a row.
                EXPECT_EQ(f.sentUs, timing.frames[half].sentUs);
                EXPECT_EQ(SimRigFrameOfStamp(sim, f.stampUs), first + j);
                EXPECT_EQ(f.check, FRAME_PASSED);
                RigFrameTruth t;
                SimRigTruth(sim, first + j, &t);
                EXPECT_EQ(t.only, half);
            }
        }
        // Half 1 went out after half 0 had settled.
        EXPECT_GT(timing.frames[1].sentUs, timing.frames[4].stampUs);
        // The measurement's frames come first, the passes' after them.
        auto measured = [](const BurstFrame &f) {
            return f.send == SEND_REFERENCE || f.send == SEND_PROBE;
        };
        int k = 0;
        while (k < BURST_FRAMES && measured(timing.frames[k]))
            k++;
        EXPECT_GE(k, 6);
        for (; k < BURST_FRAMES; k++)
            EXPECT_FALSE(measured(timing.frames[k])) << "frame " << k;
        SimRigFree(sim);
    }
}

// Where the display's delay is long, the camera shows the first half for
// several frames after the second went out, and the second for a few after
// the rig's first probe went out: those frames fill slots of their halves.
// On a webcam, the second half's frames before the first probe reaches
// them.
TEST(SettledFrames, FramesStillShowingAHalfAfterTheNextSendingAreKeptAndSeeItAlone) {
    struct Case {
        const char *name;
        int firstHalfAfterSecondSent;   // frames of half 0 stamped after half 1 went out
        int secondHalfBeyondSettled;    // frames of half 1's sending beyond its three
    } cases[] = {{"panel delay 120 ms", 1, 1}, {"webcam vga, 30 frames/s", 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        static BurstTiming timing;
        static FirstBurst run;
        SimRig *sim = FirstBurstOn(c.name, &timing, &run);
        ASSERT_NE(sim, nullptr);
        EXPECT_EQ(run.whole, 1);
        EXPECT_EQ(run.result.failed, 0);
        int still = 0, beyond = 0;
        for (int k = 6; k < BURST_FRAMES; k++) {
            const BurstFrame &f = timing.frames[k];
            int a = k % 2 == 0 && f.sentUs == timing.frames[0].sentUs &&
                    f.stampUs > timing.frames[1].sentUs;
            int b = k % 2 == 1 && f.sentUs == timing.frames[1].sentUs;
            if (!a && !b)
                continue;
            still += a;
            beyond += b;
            SCOPED_TRACE(k);
            EXPECT_EQ(f.check, FRAME_PASSED);
            RigFrameTruth t;
            SimRigTruth(sim, SimRigFrameOfStamp(sim, f.stampUs), &t);
            EXPECT_EQ(t.only, k % 2);
        }
        EXPECT_GE(still, c.firstHalfAfterSecondSent);
        EXPECT_GE(beyond, c.secondHalfBeyondSettled);
        SimRigFree(sim);
    }
}

}  // namespace
