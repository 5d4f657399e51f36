// A camera knocked aside during a process's first recording, while the
// first paced pass runs on pictures it has not yet been seen coming back
// to: its frames stop fitting them, which is no proof that the halves were
// never told apart. The recording still writes 60 frames, each checked
// and passed against pictures taken where the camera now stands, and
// never says the camera cannot tell the halves apart.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "record/burst.h"
#include "record/feed/feed.h"
#include "tests/rig_sim/first_burst.h"
#include "tests/rig_sim/wrapped_feed.h"
#include "tools/rig_sim/rig_sim.h"

namespace {

// The rig's own frames, moved `px` to the right from `at` on (the camera's
// clock): further than a shaky mount moves a picture, so frames no longer
// fit the pictures taken before.
struct MovedCamera {
    const Feed *inner;
    long long at;
    int px;
};

MovedCamera *CamOf(void *context) { return (MovedCamera *)context; }

void Pixels(void *c, unsigned char *rgb)
{
    MovedCamera *m = CamOf(c);
    const Feed *f = m->inner;
    f->pixels(f->context, rgb);
    if (WrappedStamp(c) < m->at)
        return;
    size_t row = (size_t)f->width * 3, shift = (size_t)m->px * 3;
    std::vector<unsigned char> line(row);
    for (int y = 0; y < f->height; y++) {
        unsigned char *p = rgb + y * row;
        memcpy(line.data(), p, row);
        memcpy(p + shift, line.data(), row - shift);
        memset(p, line[0], shift);
    }
}

TEST(MovedCamera, AFirstRecordingWhoseCameraMovesDuringItsFirstPassTakesItsPicturesAgain) {
    RigPictures pictures;
    ASSERT_TRUE(RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    // Moved a few frames into the first pass, before six frames in a row
    // could show the camera coming back to the pictures: nothing judged
    // against them stands. Later, once they have: the frames that passed
    // before the move stay, and the pictures are taken anew.
    struct Case {
        long long afterMs;
        int allAfter;
    } cases[] = {{620, 1}, {1200, 0}, {1600, 0}};
    for (const Case &c : cases) {
        long long afterMs = c.afterMs;
        SCOPED_TRACE(testing::Message() << "moved " << afterMs << " ms into the recording");
        RigSettings s;
        RigSettingsInit(&s, 320, 240, 30.0);
        SimRig *sim = SimRigNew(&s, &pictures);
        ASSERT_NE(sim, nullptr);
        SimRigIdle(sim, 1000);
        const Feed *inner = SimRigFeed(sim);
        MovedCamera cam = {inner, inner->now(inner->context) + afterMs * 1000, 12};
        Feed feed = WrapFeed(inner, &cam);
        feed.pixels = Pixels;
        static BurstTiming timing;
        static FirstBurst run;
        RunFirstBurst(&feed, &timing, &run);
        EXPECT_EQ(run.said.find("cannot tell"), std::string::npos) << run.said;
        EXPECT_EQ(run.whole, 1);
        EXPECT_EQ(run.result.failed, 0);
        for (int k = 0; k < BURST_FRAMES; k++) {
            EXPECT_EQ(timing.frames[k].check, FRAME_PASSED) << "frame " << k;
            // Taken where the camera stands now.
            if (c.allAfter) {
                EXPECT_GE(timing.frames[k].stampUs, cam.at) << "frame " << k;
            }
        }
        if (!c.allAfter) {
            EXPECT_NE(run.said.find("moved or changed"), std::string::npos) << run.said;
        }
        EXPECT_EQ(run.kept.references.distinct, 1);
        SimRigFree(sim);
    }
}

}  // namespace
