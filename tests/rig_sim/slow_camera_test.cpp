// Slow cameras in virtual time: the capture's bounds are so many of the
// camera's periods (and never less than the seconds a camera of 30 frames/s
// needs), so a camera slow enough to be checked within a recording's bound
// is checked, and one whose halves it cannot tell apart still gets frames
// each exposed after its half went out. By the rig's truth.
#include <gtest/gtest.h>

#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_table.h"

namespace {

RigPictures Pictures() {
    RigPictures p;
    EXPECT_TRUE(RigPicturesFromPpm(&p, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    return p;
}

TEST(SlowCamera, IsCheckedWithinTheRecordingsBound) {
    RigPictures pictures = Pictures();
    for (double fps : {0.75, 0.9375, 1.875}) {
        RigSettings s;
        RigSettingsInit(&s, 320, 240, fps);
        RigRecording r[2];
        RunRigRecordings(&s, &pictures, 2, r);
        for (int k = 0; k < 2; k++) {
            EXPECT_TRUE(r[k].whole) << fps << " frames/s, recording " << k + 1;
            EXPECT_EQ(60, r[k].passed) << fps << " frames/s, recording " << k + 1;
            EXPECT_EQ(0, r[k].wrong) << fps << " frames/s, recording " << k + 1;
        }
    }
}

// A lens cap, or a camera looking elsewhere: the screen's halves look the
// same to it. Each frame is taken after a fixed wait from its half's
// sending, unchecked. A fifth of a second was less than a slow camera's
// exposure and readout: at 3.75 frames/s every frame had begun before its
// half was on screen, and at 1.875 behind a panel of 50 ms too. Two periods
// cost a slower camera its file instead (0.9375 frames/s runs out of a
// recording's 120 s), never a file of wrong frames.
TEST(SlowCamera, HalvesItCannotTellApartAreTakenAfterTheirSendingInPeriods) {
    RigPictures pictures = Pictures();
    struct Case {
        double fps, panelDelayMs;
        bool whole;
    } cases[] = {{30, 10, true}, {3.75, 10, true}, {1.875, 50, true}, {0.9375, 10, false}};
    for (const Case &c : cases) {
        RigSettings s;
        RigSettingsInit(&s, 320, 240, c.fps);
        s.camera.sensor.contrast = 0;
        s.display.panelDelayMs = c.panelDelayMs;
        RigRecording r;
        RunRigRecordings(&s, &pictures, 1, &r);
        EXPECT_EQ(c.whole, r.whole) << c.fps << " frames/s";
        EXPECT_EQ(!c.whole, r.outOfTime) << c.fps << " frames/s";
        EXPECT_EQ(r.passed + r.failed, 0) << c.fps << " frames/s";
        if (c.whole) {
            EXPECT_EQ(60, r.unchecked) << c.fps << " frames/s";
        }
        EXPECT_EQ(0, r.wrong) << c.fps << " frames/s: frames not wholly their own half, by the truth";
    }
}

}  // namespace
