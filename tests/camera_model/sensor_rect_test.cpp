// A camera reading out part of its sensor, binned, looking at a window that
// fills part of the sensor: each frame pixel is the mean of the sensor
// pixels it covers, each sensor pixel the scene pixel it falls on, and the
// sensor outside the window sees black. Values worked out by hand.
#include "platform/camera_model/sensor_rect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 4 x 2 scene, grey levels 10, 20, ... 80, row by row.
std::vector<uint8_t> Scene() {
    std::vector<uint8_t> s;
    for (int i = 0; i < 8; i++) s.insert(s.end(), 3, (uint8_t)(10 * (i + 1)));
    return s;
}

std::vector<int> Grey(const std::vector<uint8_t> &rgb) {
    std::vector<int> g;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        EXPECT_EQ(rgb[i], rgb[i + 1]);
        EXPECT_EQ(rgb[i], rgb[i + 2]);
        g.push_back(rgb[i]);
    }
    return g;
}

TEST(SensorRect, FramePixelsAverageTheSensorPixelsTheyCover) {
    const struct {
        const char *what;
        SensorRect view, part;
        int outW, outH;
        std::vector<int> grey;
    } cases[] = {
        // The scene one to one on a 4 x 2 sensor, read whole.
        {"whole, unbinned", {0, 0, 4, 2}, {0, 0, 4, 2}, 4, 2, {10, 20, 30, 40, 50, 60, 70, 80}},
        // Binned 2 x 2: (10 + 20 + 50 + 60) / 4 = 35, (30 + 40 + 70 + 80) / 4 = 55.
        {"binned 2 x 2", {0, 0, 4, 2}, {0, 0, 4, 2}, 2, 1, {35, 55}},
        // An 8 x 4 sensor, each scene pixel 2 x 2 sensor pixels: the part
        // from (2, 0), 4 x 4, binned 2 x 2, reads scene columns 1 and 2.
        {"a part of a finer sensor", {0, 0, 8, 4}, {2, 0, 4, 4}, 2, 2, {20, 30, 60, 70}},
        // The window fills columns 2..5 of an 8 x 2 sensor: the sensor's
        // columns 0, 1, 6, 7 see black. Binned 2 across: 0, scene 1-2, 3-4, 0.
        {"the room beside the window", {2, 0, 4, 2}, {0, 0, 8, 2}, 4, 2,
         {0, 15, 35, 0, 0, 55, 75, 0}},
        // Binned 3 x 2 on a 6-wide sensor whose window is columns 1..4: the
        // first frame pixel averages black, 10, 20 over black, 50, 60
        // (140 / 6 -> 23), the second 30, 40, black over 70, 80, black
        // (220 / 6 -> 37).
        {"bins straddling the window's edge", {1, 0, 4, 2}, {0, 0, 6, 2}, 2, 1, {23, 37}},
        // A part reaching beyond the sensor's edge sees black there.
        {"beyond the edge", {0, 0, 4, 2}, {2, 0, 4, 1}, 2, 1, {35, 0}},
    };
    std::vector<uint8_t> scene = Scene();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(c.outW * c.outH * 3, 0xEE);
        SensorRectSample(scene.data(), 4, 2, &c.view, &c.part, out.data(), c.outW, c.outH);
        EXPECT_EQ(c.grey, Grey(out));
    }
}

}  // namespace
