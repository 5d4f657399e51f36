// What a virtual rig's frames truly saw: the shares of a rolling-shutter
// frame worked by hand, and the pixels made from the same shares.
#include <gtest/gtest.h>

#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_render.h"
#include "tools/rig_sim/rig_timeline.h"
#include "tools/rig_sim/rig_truth.h"

namespace {

const int64_t kMs = 1000000;

// A 4-row frame at 25 frames/s (40 ms), exposing 10 ms, its rolling
// shutter a whole period (row r starts 10 r ms late), before a screen that
// scans out over 8 ms (row r shows a change 2 r ms after the top). Against
// the screen's top, row r looks 10 r - 2 r = 8 r ms late: rows 0..3 look
// at [0, 10), [8, 18), [16, 26), [24, 34) ms. The top shows half 0, then
// half 1 from 15 ms, then half 0 again from 30 ms:
//   row 0  [0, 10)   half 0 alone                    1.0 / 0.0
//   row 1  [8, 18)   half 0 for 7 ms, half 1 for 3   0.7 / 0.3
//   row 2  [16, 26)  half 1 alone                    0.0 / 1.0
//   row 3  [24, 34)  half 1 for 6 ms, half 0 for 4   0.4 / 0.6
RigSettings RollingRig() {
    RigSettings s;
    RigSettingsInit(&s, 2, 4, 25.0);
    s.camera.exposureMs = 10;
    s.camera.rollingMs = 40;
    s.camera.jitterMs = 0;
    s.display.scanoutMs = 8;
    s.camera.sensor.ideal = 1;
    return s;
}

void ShowHalves(RigScreen *screen) {
    RigScreenInit(screen, RIG_LIVE_VIEW);
    RigScreenShow(screen, -5 * kMs, 0);
    RigScreenShow(screen, 15 * kMs, 1);
    RigScreenShow(screen, 30 * kMs, 0);
}

TEST(RigTruth, ARollingShutterFrameSeesEachHalfRowByRowAsWorkedByHand) {
    RigSettings s = RollingRig();
    RigScreen screen;
    ShowHalves(&screen);
    const double want[4][2] = {{1.0, 0.0}, {0.7, 0.3}, {0.0, 1.0}, {0.4, 0.6}};
    for (int r = 0; r < 4; r++) {
        double share[RIG_SCENES];
        RigRowShares(&s, &screen, 0, r, share);
        EXPECT_NEAR(want[r][0], share[0], 1e-9) << "row " << r;
        EXPECT_NEAR(want[r][1], share[1], 1e-9) << "row " << r;
        EXPECT_EQ(0.0, share[RIG_LIVE_VIEW]) << "row " << r;
    }
    RigFrameTruth t;
    RigTruthOf(&s, &screen, 0, &t);
    EXPECT_EQ(-1, t.only);
    EXPECT_EQ(0.0, t.least[0]);
    EXPECT_EQ(0.0, t.least[1]);
    EXPECT_NEAR((1.0 + 0.7 + 0.0 + 0.4) / 4, t.mean[0], 1e-9);
    // Two bands: rows 0-1 and rows 2-3.
    double bands[2 * RIG_SCENES];
    RigBandShares(&s, &screen, 0, 2, bands);
    EXPECT_NEAR(0.85, bands[0 * RIG_SCENES + 0], 1e-9);
    EXPECT_NEAR(0.15, bands[0 * RIG_SCENES + 1], 1e-9);
    EXPECT_NEAR(0.20, bands[1 * RIG_SCENES + 0], 1e-9);
    EXPECT_NEAR(0.80, bands[1 * RIG_SCENES + 1], 1e-9);
    // The span of the screen's timeline the frame looks at.
    int64_t lo, hi;
    RigFrameWindowNs(&s, 0, &lo, &hi);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(34 * kMs, hi);
}

TEST(RigTruth, AFrameIsRightForAHalfOnlyWhenNoRowSawAnythingElse) {
    RigSettings s = RollingRig();
    RigScreen screen;
    RigScreenInit(&screen, RIG_LIVE_VIEW);
    struct Case {
        int64_t changeNs;   // the top shows half 1 from here on, half 0 before
        int only;
    } cases[] = {
        {-1 * kMs, 1},   // before row 0 looks: half 1 all through
        {0, 1},          // exactly as row 0 starts: still wholly half 1
        {1, -1},         // a nanosecond later row 0 saw half 0 for it
        {24 * kMs, -1},  // row 3 starts looking here: rows 0-2 saw half 0
        {34 * kMs, 0},   // as row 3's window ends: wholly half 0
    };
    for (const Case &c : cases) {
        RigScreenInit(&screen, 0);
        RigScreenShow(&screen, c.changeNs, 1);
        RigFrameTruth t;
        RigTruthOf(&s, &screen, 0, &t);
        EXPECT_EQ(c.only, t.only) << c.changeNs;
    }
}

TEST(RigTruth, AChangeShownNoLaterThanTheLastReplacesIt) {
    RigScreen screen;
    RigScreenInit(&screen, RIG_LIVE_VIEW);
    RigScreenShow(&screen, 10 * kMs, 0);
    RigScreenShow(&screen, 10 * kMs, 1);   // drawn again within the refresh
    EXPECT_EQ(RIG_LIVE_VIEW, RigScreenSceneAt(&screen, 9 * kMs));
    EXPECT_EQ(1, RigScreenSceneAt(&screen, 10 * kMs));
    RigScreenShow(&screen, 20 * kMs, 0);
    RigScreenShow(&screen, 15 * kMs, 1);   // an earlier one drops the later
    EXPECT_EQ(1, RigScreenSceneAt(&screen, 25 * kMs));
    EXPECT_EQ(2u, screen.changes.size());
}

TEST(RigRender, EachRowIsTheBlendOfTheHalvesInTheSharesItSaw) {
    RigSettings s = RollingRig();
    RigPictures p;
    p.width = 2;
    p.height = 4;
    p.scene[0].assign(2 * 4 * 3, 200);
    p.scene[1].assign(2 * 4 * 3, 100);
    p.scene[RIG_LIVE_VIEW].assign(2 * 4 * 3, 0);
    RigScreen screen;
    ShowHalves(&screen);
    Sensor sensor;
    SensorInit(&sensor, &s.camera.sensor, 2, 4);
    uint8_t rgb[2 * 4 * 3];
    RigRender(&s, &screen, &p, &sensor, 0, rgb);
    const int want[4] = {200, 170, 100, 140};
    for (int r = 0; r < 4; r++)
        for (int i = 0; i < 6; i++) EXPECT_EQ(want[r], rgb[r * 6 + i]) << "row " << r;
}

TEST(RigPictures, TheHalvesOfThePatternFileDifferEverywhereAndSyntheticOnesToo) {
    RigPictures file, synthetic;
    ASSERT_TRUE(RigPicturesFromPpm(&file, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    RigPicturesSynthetic(&synthetic, 320, 240, 7);
    for (const RigPictures *p : {&file, &synthetic}) {
        // Every 20 x 20 block (the capture's tiles at this size) differs.
        for (int by = 0; by < 12; by++)
            for (int bx = 0; bx < 16; bx++) {
                long diff = 0;
                for (int y = by * 20; y < by * 20 + 20; y++)
                    for (int x = bx * 20 * 3; x < (bx * 20 + 20) * 3; x++) {
                        size_t i = (size_t)y * 320 * 3 + x;
                        diff += std::abs((int)p->scene[0][i] - (int)p->scene[1][i]);
                    }
                EXPECT_GT(diff, 0) << (p == &file ? "file" : "synthetic") << " block " << bx
                                   << "," << by;
            }
    }
    RigPictures bad;
    EXPECT_FALSE(RigPicturesFromPpm(&bad, LUMICOR_SAMPLES "/no-such.ppm", 320, 240));
}

}  // namespace
