// The scaler every backend shares: which part of a camera's frame reaches
// the program, and what an area average makes of it. Expected values are
// worked out by hand from the pixels each output pixel covers.
#include "platform/camera_driver/frame_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Part {
    int w, h, x, y, cw, ch;
};

TEST(FrameScaler, TheCentred43PartOfSensorsSeenInTheField) {
    const Part cases[] = {
        {320, 240, 0, 0, 320, 240},      // already 4:3
        {640, 480, 0, 0, 640, 480},
        {1280, 1024, 0, 32, 1280, 960},  // 5:4: rows cut above and below
        {2048, 2048, 0, 256, 2048, 1536},
        {2048, 1088, 298, 0, 1450, 1088},  // wide: columns cut, offsets even
        {3840, 2748, 88, 0, 3664, 2748},
        {400, 240, 40, 0, 320, 240},
    };
    for (const Part &c : cases) {
        int x, y, cw, ch;
        FrameCentred43(c.w, c.h, &x, &y, &cw, &ch);
        EXPECT_EQ(x, c.x) << c.w << " x " << c.h;
        EXPECT_EQ(y, c.y) << c.w << " x " << c.h;
        EXPECT_EQ(cw, c.cw) << c.w << " x " << c.h;
        EXPECT_EQ(ch, c.ch) << c.w << " x " << c.h;
    }
}

std::vector<uint8_t> Frame(int w, int h, uint8_t (*sample)(int x, int y, int c)) {
    std::vector<uint8_t> f((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) f[((size_t)y * w + x) * 3 + c] = sample(x, y, c);
    return f;
}

std::vector<uint8_t> Scale(const std::vector<uint8_t> &src, int w, int h) {
    std::vector<uint8_t> out(FRAME_WIDTH * FRAME_HEIGHT * 3, 7);
    FrameScaler *s = FrameScalerNew(w, h, FRAME_WIDTH, FRAME_HEIGHT);
    EXPECT_NE(s, nullptr);
    if (s) FrameScalerRun(s, src.data(), out.data());
    FrameScalerFree(s);
    return out;
}

uint8_t At(const std::vector<uint8_t> &f, int x, int y, int c) {
    return f[((size_t)y * FRAME_WIDTH + x) * 3 + c];
}

TEST(FrameScaler, AFlatPictureStaysExactlyFlatAtEveryRatio) {
    const int sizes[][2] = {{640, 480}, {1280, 960}, {1600, 1200}, {2592, 1944}, {2048, 1088},
                            {1280, 1024}, {482, 362}, {160, 120}};
    for (const auto &sz : sizes) {
        auto out = Scale(Frame(sz[0], sz[1], [](int, int, int c) { return (uint8_t)(201 + c * 27); }),
                         sz[0], sz[1]);
        for (size_t i = 0; i < out.size(); i++)
            ASSERT_EQ(out[i], 201 + (int)(i % 3) * 27) << sz[0] << " x " << sz[1] << " at " << i;
    }
}

TEST(FrameScaler, TwoByTwoBlocksAverageToTheirMean) {
    // Each 2 x 2 block of a 640 x 480 frame holds 10, 20, 30 and 41: the
    // output pixel over it is their mean, 25.25, rounded to 25.
    auto out = Scale(Frame(640, 480, [](int x, int y, int) {
                         return (uint8_t)(x % 2 == 0 ? (y % 2 ? 30 : 10) : (y % 2 ? 41 : 20));
                     }),
                     640, 480);
    for (int y = 0; y < FRAME_HEIGHT; y += 37)
        for (int x = 0; x < FRAME_WIDTH; x += 31) EXPECT_EQ(At(out, x, y, 1), 25);
}

TEST(FrameScaler, APixelSplitBetweenTwoOutputsCountsByTheShareEachCovers) {
    // 480 columns to 320: each output covers one and a half camera columns.
    // Camera columns go 0, 255, 0, 0, 255, 0, ... so output 0 covers all of
    // column 0 and half of column 1: (0 + 0.5 * 255) / 1.5 = 85; output 1
    // the other half of column 1 and all of column 2: also 85.
    auto out = Scale(Frame(480, 360, [](int x, int, int) { return (uint8_t)(x % 3 == 1 ? 255 : 0); }),
                     480, 360);
    for (int y = 0; y < FRAME_HEIGHT; y += 59) {
        EXPECT_EQ(At(out, 0, y, 0), 85);
        EXPECT_EQ(At(out, 1, y, 2), 85);
        EXPECT_EQ(At(out, 318, y, 1), 85);
    }
}

TEST(FrameScaler, OnlyTheCentred43PartReachesTheProgram) {
    // A 2048 x 2048 sensor: rows 0..255 and 1792..2047 lie outside the 4:3
    // part and must leave no trace. Inside, a step at sensor row 1024 falls
    // on the boundary between output rows 119 and 120 (256 + 120 * 6.4).
    auto out = Scale(Frame(2048, 2048, [](int, int y, int) {
                         return (uint8_t)(y < 256 || y >= 1792 ? 255 : y < 1024 ? 40 : 90);
                     }),
                     2048, 2048);
    for (int x = 0; x < FRAME_WIDTH; x += 53) {
        EXPECT_EQ(At(out, x, 0, 0), 40);
        EXPECT_EQ(At(out, x, 119, 0), 40);
        EXPECT_EQ(At(out, x, 120, 0), 90);
        EXPECT_EQ(At(out, x, FRAME_HEIGHT - 1, 0), 90);
    }
    // 400 x 240: columns 40..359 exactly, a plain copy.
    auto copy = Scale(Frame(400, 240, [](int x, int y, int c) { return (uint8_t)((x * 7 + y * 3 + c) & 255); }),
                      400, 240);
    for (int y = 0; y < FRAME_HEIGHT; y += 47)
        for (int x = 0; x < FRAME_WIDTH; x += 29)
            for (int c = 0; c < 3; c++) EXPECT_EQ(At(copy, x, y, c), ((x + 40) * 7 + y * 3 + c) & 255);
}

TEST(FrameScaler, RefusesSizesThatAreNotPositive) {
    EXPECT_EQ(FrameScalerNew(0, 480, 320, 240), nullptr);
    EXPECT_EQ(FrameScalerNew(640, 480, 320, -1), nullptr);
}

}  // namespace
