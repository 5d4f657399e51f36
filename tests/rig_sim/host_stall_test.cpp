// A host that stops for a while right after sending a half (swapped out,
// a busy machine): the camera goes on, and the frames it finished meanwhile
// wait in its ring. What they show is what the references settle on; when
// the host looked at them says nothing of the camera, so a stall longer
// than the settling's bound must not end in "cannot tell the two pattern
// halves apart" or frames said not to arrive.
#include <gtest/gtest.h>

#include <stdint.h>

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

// A display that never shows the halves the first paced pass sends (a
// compositor that froze the window for a while): that pass's frames do not
// alternate, so they give no proof that the camera follows the halves, and
// the capture falls back on sending them again and holding each. The host
// stops for a while right after one of those sendings. A sending is the
// pass's when the recording's timing gains a slot paced on the leads with
// it; the fallback's are the first two after the pass that gain none.
struct FrozenPassHost {
    const Feed *inner;
    const BurstTiming *timing;
    long long stallUs;
    int stallAfter;       // which of the fallback's two sendings the host stops after
    int pacedSlots;       // slots the timing showed paced on the leads, at the last sending
    int dropped;          // the first pass's sendings the display never showed
    int fallback;         // the fallback's sendings seen
    long long fallbackAt; // when its first went out
    int pending;
    int stalled;
};

FrozenPassHost *FrozenOf(void *context) { return (FrozenPassHost *)context; }

int FrozenGrab(void *c, int timeoutMs)
{
    FrozenPassHost *h = FrozenOf(c);
    if (h->pending) {
        h->pending = 0;
        h->stalled = 1;
        h->inner->sleepUntil(h->inner->context, WrappedNow(c) + h->stallUs);
    }
    return h->inner->grab(h->inner->context, timeoutMs);
}

void FrozenShow(void *c, int half)
{
    FrozenPassHost *h = FrozenOf(c);
    int paced = 0;
    for (int k = 0; k < BURST_FRAMES; k++)
        paced += h->timing->frames[k].send == SEND_LEADS;
    int ofPass = paced > h->pacedSlots;
    h->pacedSlots = paced;
    if (ofPass && h->fallback == 0) {
        h->dropped++;
        return;
    }
    if (!ofPass && h->dropped > 0 && h->fallback < 2) {
        if (++h->fallback == 1)
            h->fallbackAt = WrappedNow(c);
        h->pending = h->fallback == h->stallAfter;
    }
    h->inner->show(h->inner->context, half);
}

TEST(HostStall, AHostStoppedWhileTheHalvesAreSentAgainAndHeldStillSettlesOnWhatTheCameraSaw) {
    RigPictures pictures;
    ASSERT_TRUE(RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    for (int after : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "stopped after the fallback's sending " << after);
        RigSettings s;
        RigSettingsInit(&s, 320, 240, 30.0);
        SimRig *sim = SimRigNew(&s, &pictures);
        ASSERT_NE(sim, nullptr);
        SimRigIdle(sim, 1000);
        static BurstTiming timing;
        FrozenPassHost host = {SimRigFeed(sim), &timing, 2000000, after, 0, 0, 0, 0, 0, 0};
        Feed feed = WrapFeed(host.inner, &host);
        feed.grab = FrozenGrab;
        feed.show = FrozenShow;
        static FirstBurst run;
        RunFirstBurst(&feed, &timing, &run);
        // The path this is about was taken: the pass's halves never showed,
        // both halves went out again, and the host stopped after one.
        EXPECT_GT(host.dropped, 0);
        EXPECT_EQ(host.fallback, 2);
        EXPECT_EQ(host.stalled, 1);
        EXPECT_EQ(run.said, "");
        EXPECT_EQ(run.whole, 1);
        EXPECT_EQ(run.result.failed, 0);
        for (int k = 0; k < BURST_FRAMES; k++) {
            const BurstFrame &f = timing.frames[k];
            EXPECT_EQ(f.check, FRAME_PASSED) << "frame " << k;
            int64_t frame = SimRigFrameOfStamp(sim, f.stampUs);
            ASSERT_GE(frame, 0) << "frame " << k;
            RigFrameTruth truth;
            SimRigTruth(sim, frame, &truth);
            EXPECT_EQ(truth.only, k % 2) << "frame " << k << " by the rig's truth";
            // The pictures the camera came back to stood: none was taken
            // again, nor the rig measured on new ones.
            if (f.send == SEND_REFERENCE || f.send == SEND_PROBE) {
                EXPECT_LT(f.sentUs, host.fallbackAt) << "frame " << k;
            }
        }
        SimRigFree(sim);
    }
}

}  // namespace
