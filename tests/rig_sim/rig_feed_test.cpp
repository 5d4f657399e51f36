// The virtual rig as the capture meets it through its feed: a clock that
// moves only in waits, frames that arrive when the timeline says, a ring
// of four, the link's faults, and halves that reach the screen at a
// refresh.
#include <gtest/gtest.h>

#include <vector>

#include "platform/camera_driver/1394Camera.h"
#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_sim.h"
#include "tools/rig_sim/rig_timeline.h"

namespace {

const int64_t kMs = 1000000;

struct Rig {
    RigSettings s;
    RigPictures p;
    SimRig *sim = nullptr;
    const Feed *f = nullptr;
    explicit Rig(void (*adjust)(RigSettings *) = nullptr) {
        RigSettingsInit(&s, 64, 48, 30.0);
        if (adjust) adjust(&s);
        RigPicturesSynthetic(&p, s.width, s.height, 3);
        sim = SimRigNew(&s, &p);
        f = SimRigFeed(sim);
    }
    ~Rig() { SimRigFree(sim); }
};

TEST(RigFeed, TheClockMovesOnlyInWaitsAndAGrabWakesAsTheFrameArrives) {
    Rig r;
    EXPECT_EQ(0, r.f->now(r.f->context));
    EXPECT_EQ(64, r.f->width);
    EXPECT_EQ(30.0, r.f->framesPerSecond);
    // Nothing has arrived yet: a grab that may not wait returns at once.
    EXPECT_EQ(CAM_NO_FRAME, r.f->grab(r.f->context, 0));
    EXPECT_EQ(0, r.f->now(r.f->context));
    // Frame 0 arrives after its exposure and readout (40 ms at 30
    // frames/s): a grab waiting 5 ms gives up at exactly 5 ms.
    EXPECT_EQ(CAM_NO_FRAME, r.f->grab(r.f->context, 5));
    EXPECT_EQ(5000, r.f->now(r.f->context));
    ASSERT_EQ(0, r.f->grab(r.f->context, 1000));
    long long arrival = RigFrameArrivalNs(&r.s, 0) / 1000;
    EXPECT_EQ(arrival, r.f->now(r.f->context));
    EXPECT_EQ(arrival, r.f->stamp(r.f->context));
    EXPECT_EQ(0, SimRigFrameOfStamp(r.sim, arrival));
    r.f->sleepUntil(r.f->context, 500000);
    EXPECT_EQ(500000, r.f->now(r.f->context));
    r.f->sleepUntil(r.f->context, 400000);   // the past: no move
    EXPECT_EQ(500000, r.f->now(r.f->context));
}

TEST(RigFeed, TheRingHoldsFourFramesAndLosesTheNewestWhileFull) {
    Rig r;
    // A second without a grab: frames 0-3 fill the ring, the rest are lost.
    r.f->sleepUntil(r.f->context, 1000000);
    for (int64_t k = 0; k < 4; k++) {
        ASSERT_EQ(0, r.f->grab(r.f->context, 0)) << k;
        EXPECT_EQ(k, SimRigFrameOfStamp(r.sim, r.f->stamp(r.f->context)));
    }
    EXPECT_EQ(CAM_NO_FRAME, r.f->grab(r.f->context, 0));
    ASSERT_EQ(0, r.f->grab(r.f->context, 100));
    EXPECT_EQ(RigFrameDeliveredFrom(&r.s, 1000 * kMs),
              SimRigFrameOfStamp(r.sim, r.f->stamp(r.f->context)));
    SimRigCounts c;
    SimRigCountsOf(r.sim, &c);
    EXPECT_EQ(5, c.taken);
    EXPECT_EQ(RigFrameDeliveredFrom(&r.s, 1000 * kMs) - 4, c.overflowed);
    // While the capture holds a frame, three more fit.
    r.f->sleepUntil(r.f->context, 2000000);
    int queued = 0;
    while (r.f->grab(r.f->context, 0) == 0) queued++;
    EXPECT_EQ(3, queued);
}

TEST(RigFeed, TheLinkLosesDamagesAndStampsLateAsItsRatesSay) {
    Rig lost([](RigSettings *s) { s->camera.link.lostPerThousand = 1000; });
    EXPECT_EQ(CAM_NO_FRAME, lost.f->grab(lost.f->context, 300));
    EXPECT_EQ(300000, lost.f->now(lost.f->context));
    Rig damaged([](RigSettings *s) { s->camera.link.damagedPerThousand = 1000; });
    EXPECT_EQ(CAM_BAD_FRAMES, damaged.f->grab(damaged.f->context, 300));
    // The camera's own bound: ten periods.
    Rig slow([](RigSettings *s) { s->camera.link.lostPerThousand = 1000; });
    EXPECT_EQ(CAM_NO_FRAME, slow.f->grab(slow.f->context, -1));
    EXPECT_EQ(333333, slow.f->now(slow.f->context));
    Rig late([](RigSettings *s) { s->camera.link.latePerThousand = 1000; });
    double period = RigPeriodNs(&late.s);
    for (int64_t k = 0; k < 20; k++) {
        ASSERT_EQ(0, late.f->grab(late.f->context, 1000));
        long long stamp = late.f->stamp(late.f->context);
        ASSERT_EQ(k, SimRigFrameOfStamp(late.sim, stamp));
        double by = stamp * 1000.0 - RigFrameDeliveryNs(&late.s, k);
        EXPECT_GE(by, 0.55 * period - 1000);
        EXPECT_LE(by, 0.95 * period);
    }
}

TEST(RigFeed, AHalfReachesTheScreenAtTheNextRefreshPlusTheDelays) {
    // Refreshes at 7.3 + 16.67 n ms, 10 ms panel delay; a compositor adds
    // one refresh.
    struct Case {
        int compositor;
        long long sentUs, shownUs;
    } cases[] = {
        {0, 7300, 17300},     // on a refresh
        {0, 7301, 33967},     // just after: the next one
        {1, 7300, 33967},
    };
    for (const Case &c : cases) {
        Rig r;
        r.s.display.compositorFrames = c.compositor;
        SimRigFree(r.sim);
        r.sim = SimRigNew(&r.s, &r.p);
        r.f = SimRigFeed(r.sim);
        r.f->sleepUntil(r.f->context, c.sentUs);
        r.f->show(r.f->context, 1);
        const RigScreen *screen = SimRigScreenOf(r.sim);
        EXPECT_EQ(RIG_LIVE_VIEW, RigScreenSceneAt(screen, c.shownUs * 1000 - 1000)) << c.sentUs;
        EXPECT_EQ(1, RigScreenSceneAt(screen, c.shownUs * 1000 + 1000)) << c.sentUs;
    }
}

TEST(RigFeed, TheSameSeedGivesTheSameFramesAndAnotherSeedOtherNoise) {
    auto frames = [](uint64_t seed) {
        RigSettings s;
        RigSettingsInit(&s, 64, 48, 30.0);
        s.seed = seed;
        s.shakePx = 2;
        s.camera.link.lostPerThousand = 100;
        RigPictures p;
        RigPicturesSynthetic(&p, 64, 48, 3);
        SimRig *sim = SimRigNew(&s, &p);
        const Feed *f = SimRigFeed(sim);
        std::vector<unsigned char> all, rgb(64 * 48 * 3);
        for (int i = 0; i < 10; i++) {
            f->show(f->context, i % 2);
            if (f->grab(f->context, 1000) != 0) continue;
            f->pixels(f->context, rgb.data());
            all.insert(all.end(), rgb.begin(), rgb.end());
            long long stamp = f->stamp(f->context);
            all.insert(all.end(), (unsigned char *)&stamp, (unsigned char *)(&stamp + 1));
        }
        SimRigFree(sim);
        return all;
    };
    EXPECT_EQ(frames(5), frames(5));
    EXPECT_NE(frames(5), frames(6));
}

TEST(RigFeed, AClockErrorMovesTheCamerasFramesAgainstTheHost) {
    for (double ppm : {-1000.0, 0.0, 1000.0}) {
        RigSettings s;
        RigSettingsInit(&s, 64, 48, 30.0);
        s.camera.jitterMs = 0;
        s.camera.clockPpm = ppm;
        // 1000 frames are 33.333 s and 33.3 ms more per 1000 ppm: a
        // positive error is a camera that runs slow, as the camera model's.
        EXPECT_NEAR(1e12 / 30.0 * (1 + ppm * 1e-6), (double)RigFrameStartNs(&s, 1000), 1000.0);
    }
}

}  // namespace
