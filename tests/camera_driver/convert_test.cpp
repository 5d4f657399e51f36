// The libdc1394 colour path: camera pixels through FrameToRgb8, the function
// getRGB uses, against colours computed independently.
#include "platform/camera_driver/dc1394/dc1394_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

int Clamp8(double v) { return (int)std::lround(std::min(255.0, std::max(0.0, v))); }

// BT.601 with full-range luma, the relations libdc1394's YUV converter
// inverts (R = Y + 1.402 V', G = Y - 0.344 U' - 0.714 V', B = Y + 1.772 U').
void ToYuv(Rgb c, int *y, int *u, int *v) {
    double yy = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    *y = Clamp8(yy);
    *u = Clamp8((c.b - yy) / 1.772 + 128);
    *v = Clamp8((c.r - yy) / 1.402 + 128);
}

// The converter works in integer shifts and the chroma of saturated colours
// is clipped to 255 on the way in, so a round trip is exact to a few units.
const int kTolerance = 3;

void ExpectNear(const uint8_t *px, Rgb want, const char *what) {
    EXPECT_LE(std::abs(px[0] - want.r), kTolerance) << what << " R " << (int)px[0];
    EXPECT_LE(std::abs(px[1] - want.g), kTolerance) << what << " G " << (int)px[1];
    EXPECT_LE(std::abs(px[2] - want.b), kTolerance) << what << " B " << (int)px[2];
}

struct Named {
    const char *name;
    Rgb rgb;
};

const Named kColours[] = {
    {"black", {0, 0, 0}},        {"white", {255, 255, 255}}, {"red", {255, 0, 0}},
    {"green", {0, 255, 0}},      {"blue", {0, 0, 255}},      {"grey", {128, 128, 128}},
    {"yellow", {255, 255, 0}},   {"cyan", {0, 255, 255}},    {"magenta", {255, 0, 255}},
    {"orange", {200, 100, 30}},  {"dark teal", {20, 90, 80}},
};
const int kCount = sizeof kColours / sizeof kColours[0];

TEST(Yuv422ToRgb, KnownColoursComeBackWithinRounding) {
    // One colour per 4:2:2 pair (both pixels share its chroma); row 1 holds
    // the colours in reverse order so rows cannot be confused.
    const int w = 2 * kCount, h = 2;
    std::vector<uint8_t> uyvy((size_t)w * h * 2);
    for (int row = 0; row < h; row++) {
        for (int i = 0; i < kCount; i++) {
            int y, u, v;
            ToYuv(kColours[row == 0 ? i : kCount - 1 - i].rgb, &y, &u, &v);
            uint8_t *p = &uyvy[((size_t)row * w + 2 * i) * 2];
            p[0] = (uint8_t)u;
            p[1] = (uint8_t)y;
            p[2] = (uint8_t)v;
            p[3] = (uint8_t)y;
        }
    }
    std::vector<uint8_t> rgb((size_t)w * h * 3, 0x5a);
    ASSERT_EQ(0, FrameToRgb8(uyvy.data(), rgb.data(), w, h, DC1394_COLOR_CODING_YUV422, 8));
    for (int row = 0; row < h; row++) {
        for (int i = 0; i < kCount; i++) {
            const Named &c = kColours[row == 0 ? i : kCount - 1 - i];
            for (int k = 0; k < 2; k++)
                ExpectNear(&rgb[((size_t)row * w + 2 * i + k) * 3], c.rgb, c.name);
        }
    }
}

TEST(Yuv422ToRgb, BytesAreReadInUyvyOrder) {
    // U Y0 V Y1 with neutral chroma: a black pixel then a white one. Read as
    // YUYV instead, both pixels would come out a chroma-tinted grey.
    const uint8_t uyvy[] = {128, 0, 128, 255, 128, 255, 128, 0};
    uint8_t rgb[4 * 3];
    ASSERT_EQ(0, FrameToRgb8(uyvy, rgb, 4, 1, DC1394_COLOR_CODING_YUV422, 8));
    const Rgb want[] = {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}};
    for (int i = 0; i < 4; i++) ExpectNear(&rgb[i * 3], want[i], "pixel");
}

TEST(FrameToRgb8, OtherFormat0CodingsConvert) {
    // The same path serves the other format 0 modes' codings.
    const uint8_t mono[] = {0, 77, 200, 255};
    uint8_t rgb[4 * 3];
    ASSERT_EQ(0, FrameToRgb8(mono, rgb, 2, 2, DC1394_COLOR_CODING_MONO8, 8));
    for (int i = 0; i < 4; i++)
        ExpectNear(&rgb[i * 3], Rgb{mono[i], mono[i], mono[i]}, "mono8");

    const uint8_t rgb8[] = {1, 2, 3, 250, 128, 7};
    uint8_t out[6];
    ASSERT_EQ(0, FrameToRgb8(rgb8, out, 2, 1, DC1394_COLOR_CODING_RGB8, 8));
    EXPECT_EQ(0, std::memcmp(rgb8, out, sizeof out));
}

TEST(FrameToRgb8, RefusesCodingsItCannotConvert) {
    uint8_t src[16] = {0}, rgb[4 * 3];
    EXPECT_NE(0, FrameToRgb8(src, rgb, 4, 1, DC1394_COLOR_CODING_MONO16S, 16));
}

}  // namespace
