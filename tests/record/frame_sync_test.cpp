// The arithmetic behind paced recordings: a frame's share of each half, and
// the camera's period from its timestamps.
#include <gtest/gtest.h>

#include <vector>

#include "record/frame_compare.h"
#include "record/rig_measure.h"

namespace {

TEST(FrameBlendWeight, GivesTheShareOfTheSecondPicture) {
    std::vector<unsigned char> from = {0, 100, 200, 50}, to = {255, 0, 200, 250};
    struct Case {
        double w;
    } cases[] = {{0.0}, {1.0}, {0.25}, {0.5}};
    for (const Case &c : cases) {
        std::vector<unsigned char> f(4);
        for (int i = 0; i < 4; i++) f[i] = (unsigned char)(from[i] + c.w * (to[i] - from[i]) + 0.5);
        EXPECT_NEAR(c.w, FrameBlendWeight(f.data(), from.data(), to.data(), 4), 0.01) << c.w;
    }
    // Pictures that do not differ tell nothing.
    EXPECT_EQ(0.0, FrameBlendWeight(to.data(), to.data(), to.data(), 4));
    EXPECT_DOUBLE_EQ(0.0, FrameDifference(to.data(), to.data(), 4));
    EXPECT_DOUBLE_EQ((255 + 100 + 0 + 200) / 4.0, FrameDifference(from.data(), to.data(), 4));
}

TEST(MeasurePeriod, FitsTheGridThroughJitterAndLostFrames) {
    // 30 frames/s with stamps strayed by up to 0.5 ms, frames 7 and 12 lost.
    const long long period = 33333;
    std::vector<long long> stamps;
    for (int k = 0; k < 40; k++) {
        if (k == 7 || k == 12) continue;
        stamps.push_back(1000000 + k * period + ((k * 37) % 11 - 5) * 100);
    }
    long long p = 0, j = 0;
    ASSERT_EQ(1, MeasurePeriod(stamps.data(), (int)stamps.size(), &p, &j));
    EXPECT_NEAR(period, p, 20);
    EXPECT_LE(j, 1100);
    EXPECT_GE(j, 500);
    EXPECT_EQ(0, MeasurePeriod(stamps.data(), 3, &p, &j)) << "too few stamps";
}

}  // namespace
