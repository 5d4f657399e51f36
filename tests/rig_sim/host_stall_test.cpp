// A host that stops for a while right after sending a half (swapped out,
// a busy machine): the camera goes on, and the frames it finished meanwhile
// wait in its ring. What they show is what the references settle on; when
// the host looked at them says nothing of the camera, so a stall longer
// than the settling's bound must not end in "cannot tell the two pattern
// halves apart" or frames said not to arrive.
#include <gtest/gtest.h>

#include "record/burst.h"
#include "record/feed/feed.h"
#include "tests/rig_sim/first_burst.h"
#include "tests/rig_sim/wrapped_feed.h"
#include "tools/rig_sim/rig_sim.h"

namespace {

struct StallingHost {
    const Feed *inner;
    long long stallUs;   // how long the host stops after its first sending
    int stallAfterShow;  // which sending it stops after (1: the first)
    int shows;
    int pending;
};

StallingHost *HostOf(void *context) { return (StallingHost *)context; }

int Grab(void *c, int timeoutMs)
{
    StallingHost *h = HostOf(c);
    if (h->pending) {
        h->pending = 0;
        h->inner->sleepUntil(h->inner->context, WrappedNow(c) + h->stallUs);
    }
    return h->inner->grab(h->inner->context, timeoutMs);
}

void Show(void *c, int half)
{
    StallingHost *h = HostOf(c);
    h->inner->show(h->inner->context, half);
    h->pending = ++h->shows == h->stallAfterShow;
}

TEST(HostStall, AHostStoppedAfterSendingAHalfStillSettlesOnWhatTheCameraSaw) {
    RigPictures pictures;
    ASSERT_TRUE(RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    // After the first half (the first reference) and after the second;
    // after each of the two sendings that follow them (the rig's first
    // probes, whose frames go on into the first pass that shows the camera
    // coming back to the pictures).
    for (int after : {1, 2, 3, 4}) {
        SCOPED_TRACE(after);
        RigSettings s;
        RigSettingsInit(&s, 320, 240, 30.0);
        SimRig *sim = SimRigNew(&s, &pictures);
        ASSERT_NE(sim, nullptr);
        SimRigIdle(sim, 1000);
        StallingHost host = {SimRigFeed(sim), 2000000, after, 0, 0};
        Feed feed = WrapFeed(host.inner, &host);
        feed.grab = Grab;
        feed.show = Show;
        static BurstTiming timing;
        static FirstBurst run;
        RunFirstBurst(&feed, &timing, &run);
        EXPECT_EQ(run.said, "");
        EXPECT_EQ(run.whole, 1);
        EXPECT_EQ(run.result.failed, 0);
        for (int k = 0; k < BURST_FRAMES; k++)
            EXPECT_EQ(timing.frames[k].check, FRAME_PASSED) << "frame " << k;
        SimRigFree(sim);
    }
}

}  // namespace
