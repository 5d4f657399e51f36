// The size and rate the V4L2 backend runs a camera at, for what cameras
// really offer, wanting 320 x 240 at 30 frames/s.
#include "platform/camera_driver/v4l2/v4l2_modes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A row passes when the index V4l2ChooseMode returns leads to an offer of this size; only the rate
// is read from the pick itself.
struct Case {
    const char *camera;
    std::vector<V4l2Offer> offers;
    int width, height;  // the pick; 0 x 0: none
    double fps;
};

// Takes the rate count from the list's length, so the two cannot disagree. The list must fit in
// o.rates, which is filled by index.
V4l2Offer O(int w, int h, std::vector<double> rates) {
    V4l2Offer o = {w, h, (int)rates.size(), {}};
    for (size_t i = 0; i < rates.size(); i++) o.rates[i] = rates[i];
    return o;
}

// The row with 60 and 15 pins down what near means: both are a factor of two from 30, although 15
// is closer by subtraction, and 60 is expected.
const Case kCases[] = {
    {"320 x 240 at 30 among larger and smaller sizes",
     {O(640, 480, {30, 15}), O(320, 240, {30, 15}), O(160, 120, {30, 15})}, 320, 240, 30},
    {"no 320 x 240: the smallest size covering it at 30",
     {O(1920, 1080, {30, 15}), O(800, 600, {30}), O(640, 480, {30, 15}), O(1280, 720, {10, 5})},
     640, 480, 30},
    {"320 x 240 only at 15: a larger size at 30 keeps the rate",
     {O(320, 240, {15}), O(640, 480, {30})}, 640, 480, 30},
    {"nothing covering at 30: the covering rate nearest 30",
     {O(1280, 720, {10, 5}), O(640, 480, {15, 7.5}), O(160, 120, {30})}, 640, 480, 15},
    {"a faster rate before a slower one as near",
     {O(640, 480, {60, 15}), O(800, 600, {10})}, 640, 480, 60},
    {"nothing covers 320 x 240: the largest size",
     {O(160, 120, {30}), O(176, 144, {30})}, 176, 144, 30},
    {"no offer at all", {}, 0, 0, 0},
};

TEST(V4l2ModeChoice, PicksTheSizeAndRateForEachCamera) {
    for (const Case &c : kCases) {
        // Starting offer at -1 shows whether the call filled it in, since the later comparison is
        // with an index of at least 0.
        V4l2Pick pick = {-1, 0};
        int i = V4l2ChooseMode(c.offers.data(), (int)c.offers.size(), 320, 240, 30, &pick);
        if (c.width == 0) {
            EXPECT_EQ(i, -1) << c.camera;
            continue;
        }
        // An assertion, because a negative index must not reach c.offers[i] below; it ends the
        // test, so later rows do not run.
        ASSERT_GE(i, 0) << c.camera;
        EXPECT_EQ(pick.offer, i) << c.camera;
        EXPECT_EQ(c.offers[i].width, c.width) << c.camera;
        EXPECT_EQ(c.offers[i].height, c.height) << c.camera;
        EXPECT_DOUBLE_EQ(pick.framesPerSecond, c.fps) << c.camera;
    }
}

}  // namespace
