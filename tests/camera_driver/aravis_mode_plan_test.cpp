// How the Aravis backend sets up a GenICam camera to show its whole field
// of view at about 320 x 240: the factor is the largest both axes take that
// leaves the binned sensor's centred 4:3 part at least 320 x 240, and the
// region is that part on the camera's grids, worked out by hand per sensor.
#include "platform/camera_driver/aravis/aravis_mode_plan.h"

#include <gtest/gtest.h>

namespace {

const ArvRange kAbsent = {1, 0, 1};

ArvFactors Both(int lo, int hi, int inc) { return ArvFactors{{lo, hi, inc}, {lo, hi, inc}}; }

TEST(AravisModePlan, FactorIsTheLargestThatStillCovers320By240) {
    const struct {
        const char *camera;
        int sensorW, sensorH;
        ArvFactors factors;
        int factor;
    } cases[] = {
        // Aravis's fake: 2048 / 6 = 341, whose 4:3 part 340 x 254 covers;
        // at 7, 292 does not.
        {"fake 2048 x 2048, 1..16", 2048, 2048, Both(1, 16, 1), 6},
        {"1280 x 1024, 1..4: 320 x 256", 1280, 1024, Both(1, 4, 1), 4},
        {"3840 x 2748, 1..4", 3840, 2748, Both(1, 4, 1), 4},
        // Factors 1, 3, 5, 7, 9: at 9, 272 wide is too narrow; at 7,
        // 349 x 292 has the 4:3 part 348 x 260.
        {"2448 x 2048, odd factors only", 2448, 2048, Both(1, 9, 2), 7},
        {"2048 x 2048, across 1..16 but down 1..2", 2048, 2048,
         ArvFactors{{1, 16, 1}, {1, 2, 1}}, 2},
        {"640 x 480, 1..4: 320 x 240 exactly at 2", 640, 480, Both(1, 4, 1), 2},
        {"no binning at all", 2048, 2048, ArvFactors{kAbsent, kAbsent}, 1},
        {"a sensor smaller than 320 x 240", 160, 120, Both(1, 4, 1), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.camera);
        EXPECT_EQ(c.factor, ArvPlanFactor(&c.factors, c.sensorW, c.sensorH, 320, 240));
    }
}

TEST(AravisModePlan, RegionIsTheCentred43PartOnTheCamerasGrids) {
    const ArvRange any = {1, 100000, 1}, from0 = {0, 100000, 1};
    const struct {
        const char *camera;
        int sensorW, sensorH;  // binned
        ArvRange width, height, offsetX, offsetY;
        int even;
        ArvRegion region;
    } cases[] = {
        // 341 x 341: 4:3 part 340 x 254 (even), offsets (341 - 340) / 2 = 0
        // and (341 - 254) / 2 = 43.
        {"fake binned 6, RGB8", 341, 341, any, any, from0, from0, 0, {0, 43, 340, 254}},
        // A mosaic keeps its phase: the offset goes to an even row, and up
        // to 44, for row 42 would show the room above the window (the
        // window's part is rows 42.6 to 298.4).
        {"fake binned 6, Bayer", 341, 341, any, any, from0, from0, 1, {0, 44, 340, 254}},
        // 320 x 256: the part is 320 x 240, 8 rows from the top.
        {"1280 x 1024 binned 4", 320, 256, any, any, from0, from0, 0, {0, 8, 320, 240}},
        // Width and height in steps of 16 from 16, offsets in steps of 4:
        // 336 x 240, offsets (341 - 336) / 2 = 2 -> 0 and (341 - 240) / 2 =
        // 50 -> 48.
        {"steps of 16 and 4", 341, 341, {16, 2048, 16}, {16, 2048, 16}, {0, 2048, 4},
         {0, 2048, 4}, 0, {0, 48, 336, 240}},
        // 960 x 687: 4:3 part 916 x 686, offsets 22 and 0.
        {"3840 x 2748 binned 4", 960, 687, any, any, from0, from0, 0, {22, 0, 916, 686}},
        // Width taken from 1 in steps of 1, even asked: 340 stays even.
        {"odd lower bound, Bayer", 341, 341, {1, 341, 1}, {1, 341, 1}, from0, from0, 1,
         {0, 44, 340, 254}},
        // No offsets: the region starts at the corner, so it is the whole
        // sensor, whose centred part the scaler takes.
        {"no offset features", 341, 341, any, any, kAbsent, kAbsent, 0, {0, 0, 341, 341}},
        // A camera whose region is at most 320 x 200 gets that much of the part.
        {"bounds below the part", 341, 341, {1, 320, 1}, {1, 200, 1}, from0, from0, 0,
         {10, 70, 320, 200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.camera);
        ArvRegion r = {-1, -1, -1, -1};
        ASSERT_EQ(0, ArvPlanRegion(c.sensorW, c.sensorH, 1, &c.width, &c.height, &c.offsetX,
                                   &c.offsetY, ArvRegionNeeds{c.even, c.even, c.even}, &r));
        EXPECT_EQ(c.region.x, r.x);
        EXPECT_EQ(c.region.y, r.y);
        EXPECT_EQ(c.region.width, r.width);
        EXPECT_EQ(c.region.height, r.height);
    }
}

TEST(AravisModePlan, NoRegionWhereTheBoundsLeaveNone) {
    const ArvRange from0 = {0, 100, 1}, odd = {3, 3, 1}, any = {1, 1000, 1};
    ArvRegion r;
    // Only width 3 is taken, and a mosaic needs an even one.
    EXPECT_EQ(-1, ArvPlanRegion(341, 341, 1, &odd, &any, &from0, &from0, ArvRegionNeeds{1, 1, 1},
                                &r));
}

}  // namespace
