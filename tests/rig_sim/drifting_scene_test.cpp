// A camera that looks elsewhere, at a scene that drifts by itself (a slow
// pan, or Aravis's fake camera, whose ramp moves a sensor pixel a frame):
// what it shows has nothing to do with the window. Two pictures a second
// apart differ by the drift alone, and that must not pass for the halves'
// difference. Taken for it, every frame is held up to its bound for a half
// the camera never shows, and the recording runs out of its time with a
// few frames instead of writing its 60, taken after the fixed wait.
#include <gtest/gtest.h>

#include "record/burst.h"
#include "record/feed/feed.h"
#include "tests/rig_sim/first_burst.h"
#include "tests/rig_sim/wrapped_feed.h"
#include "tools/rig_sim/rig_sim.h"

namespace {

const char kCannotTell[] =
    "The camera cannot tell the two pattern halves apart (a lens cap, or looking elsewhere?); "
    "frames are taken after a fixed wait, unchecked.\n";

// The rig's own timing and frames, with every frame's pixels replaced by a
// diagonal ramp that moves `pxPerFrame` along x every period of the camera.
struct DriftingScene {
    const Feed *inner;
    double pxPerFrame;
    double framesPerSecond;
};

DriftingScene *SceneOf(void *context) { return (DriftingScene *)context; }

void Pixels(void *c, unsigned char *rgb)
{
    DriftingScene *d = SceneOf(c);
    const Feed *f = d->inner;
    double shift = d->pxPerFrame * d->framesPerSecond * (double)WrappedStamp(c) / 1e6;
    for (int y = 0; y < f->height; y++)
        for (int x = 0; x < f->width; x++) {
            // A triangle wave 64 pixels long: no edge to jump at, texture
            // in every tile.
            double u = (x + y - shift) / 64.0;
            double t = u - (long long)u;
            if (t < 0)
                t += 1;
            unsigned char v = (unsigned char)(40 + 170 * (t < 0.5 ? 2 * t : 2 - 2 * t));
            unsigned char *p = rgb + ((size_t)y * f->width + x) * 3;
            p[0] = v;
            p[1] = (unsigned char)(250 - v);
            p[2] = (unsigned char)(v / 2 + 60);
        }
}

TEST(DriftingScene, ACameraLookingElsewhereRecordsSixtyFramesAfterTheFixedWait) {
    RigPictures pictures;
    ASSERT_TRUE(RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    // Still, as slow as the fake's ramp seen binned 6 x 6, and faster; on
    // a clean link and on one that damages four frames in ten, as the
    // fake's does losing 30 packets in a thousand; and on one that damages
    // seven in ten, where sixty fixed waits and the frames lost after them
    // take longer than the 20 s a recording has from its start.
    struct Case {
        double px;
        int damagedPerThousand;
    } cases[] = {{0.0, 0}, {1.0 / 6, 0}, {0.5, 0}, {0.0, 400}, {1.0 / 6, 400}, {1.0 / 6, 700}};
    for (const Case &c : cases) {
        double px = c.px;
        SCOPED_TRACE(testing::Message() << px << " px a frame, " << c.damagedPerThousand
                                        << " damaged in a thousand");
        RigSettings s;
        RigSettingsInit(&s, 320, 240, 30.0);
        s.camera.link.damagedPerThousand = c.damagedPerThousand;
        SimRig *sim = SimRigNew(&s, &pictures);
        ASSERT_NE(sim, nullptr);
        SimRigIdle(sim, 1000);
        DriftingScene scene = {SimRigFeed(sim), px, 30.0};
        Feed feed = WrapFeed(scene.inner, &scene);
        feed.pixels = Pixels;
        static BurstTiming timing;
        static FirstBurst run;
        RunFirstBurst(&feed, &timing, &run);
        EXPECT_EQ(run.said, kCannotTell);
        EXPECT_EQ(run.whole, 1);
        EXPECT_EQ(run.result.got, BURST_FRAMES);
        EXPECT_EQ(run.result.outOfTime, 0);
        for (int k = 0; k < BURST_FRAMES; k++) {
            EXPECT_EQ(timing.frames[k].check, FRAME_UNCHECKED) << "frame " << k;
            // Each frame after the wait that lets it begin after its half.
            EXPECT_GE(timing.frames[k].stampUs - timing.frames[k].sentUs, 200000) << "frame " << k;
        }
        // Nothing of these pictures is kept for the next recording to trust.
        EXPECT_EQ(run.kept.references.distinct, 0);
        SimRigFree(sim);
    }
}

}  // namespace
