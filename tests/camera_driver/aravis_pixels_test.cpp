// The Aravis backend's pixel layouts: a picture sent in each layout comes
// back as the same RGB picture, upright and in its colours, as far as the
// layout keeps it (a Bayer mosaic keeps one colour per 2 x 2 cell, Mono8
// the luma).
#include "platform/camera_driver/aravis/aravis_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const int kW = 8, kH = 6;

// Every 2 x 2 cell one colour, no two cells alike, so a flip, a shift or a
// swapped channel shows.
std::vector<unsigned char> CellPicture() {
    std::vector<unsigned char> rgb(kW * kH * 3);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            unsigned char *p = &rgb[(y * kW + x) * 3];
            int cell = (y / 2) * (kW / 2) + x / 2;
            p[0] = (unsigned char)(20 + 17 * cell);
            p[1] = (unsigned char)(200 - 11 * cell);
            p[2] = (unsigned char)(7 + 29 * cell % 250);
        }
    return rgb;
}

TEST(AravisPixels, EachLayoutRoundTripsTheCellPicture) {
    const struct {
        ArvPixels layout;
        size_t bytes;
        bool colour;
    } cases[] = {
        {ARV_PIXELS_RGB8, kW * kH * 3, true},     {ARV_PIXELS_BGR8, kW * kH * 3, true},
        {ARV_PIXELS_BAYER_RG8, kW * kH, true},    {ARV_PIXELS_BAYER_GR8, kW * kH, true},
        {ARV_PIXELS_BAYER_GB8, kW * kH, true},    {ARV_PIXELS_BAYER_BG8, kW * kH, true},
        {ARV_PIXELS_MONO8, kW * kH, false},
    };
    std::vector<unsigned char> picture = CellPicture();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_EQ(c.bytes, ArvPixelsFrameBytes(c.layout, kW, kH));
        std::vector<unsigned char> sent(c.bytes), back(kW * kH * 3, 0xEE);
        ASSERT_EQ(0, ArvPixelsFromRgb(c.layout, picture.data(), sent.data(), kW, kH));
        ASSERT_EQ(0, ArvPixelsToRgb(c.layout, sent.data(), back.data(), kW, kH));
        for (int i = 0; i < kW * kH; i++) {
            const unsigned char *p = &picture[i * 3], *q = &back[i * 3];
            if (c.colour) {
                EXPECT_EQ(p[0], q[0]) << "pixel " << i;
                EXPECT_EQ(p[1], q[1]) << "pixel " << i;
                EXPECT_EQ(p[2], q[2]) << "pixel " << i;
            } else {
                int luma = (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
                EXPECT_EQ(luma, q[0]) << "pixel " << i;
                EXPECT_EQ(q[0], q[1]);
                EXPECT_EQ(q[0], q[2]);
            }
        }
    }
}

// What a camera sends, read by hand: the mosaic's red, greens and blue sit
// where each layout's name says, and BGR8 is stored blue first.
TEST(AravisPixels, LayoutsAreReadAsTheirNamesSay) {
    const unsigned char cell[4] = {10, 20, 30, 40};  // top-left, top-right, bottom-left, bottom-right
    const struct {
        ArvPixels layout;
        unsigned char r, g, b;
    } cases[] = {
        {ARV_PIXELS_BAYER_RG8, 10, 25, 40},
        {ARV_PIXELS_BAYER_GR8, 20, 25, 30},
        {ARV_PIXELS_BAYER_GB8, 30, 25, 20},
        {ARV_PIXELS_BAYER_BG8, 40, 25, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        unsigned char rgb[12];
        ASSERT_EQ(0, ArvPixelsToRgb(c.layout, cell, rgb, 2, 2));
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(c.r, rgb[i * 3]);
            EXPECT_EQ(c.g, rgb[i * 3 + 1]);
            EXPECT_EQ(c.b, rgb[i * 3 + 2]);
        }
    }
    const unsigned char bgr[3] = {1, 2, 3};
    unsigned char rgb[3];
    ASSERT_EQ(0, ArvPixelsToRgb(ARV_PIXELS_BGR8, bgr, rgb, 1, 1));
    EXPECT_EQ(3, rgb[0]);
    EXPECT_EQ(2, rgb[1]);
    EXPECT_EQ(1, rgb[2]);
}

TEST(AravisPixels, NoLayoutConvertsNothing) {
    unsigned char src[12] = {0}, out[12];
    std::fill(out, out + 12, 0x5A);
    EXPECT_EQ(0u, ArvPixelsFrameBytes(ARV_PIXELS_NONE, 2, 2));
    EXPECT_EQ(-1, ArvPixelsToRgb(ARV_PIXELS_NONE, src, out, 2, 2));
    EXPECT_EQ(-1, ArvPixelsFromRgb(ARV_PIXELS_NONE, src, out, 2, 2));
    for (unsigned char v : out) EXPECT_EQ(0x5A, v);
}

}  // namespace
