// The Aravis backend's pixel layouts. Frames a camera sends, written out by
// hand from the formats' definitions (GigE Vision's Mono10Packed and
// Mono12Packed, GenICam PFNC's Mono10p and Mono12p and its unpacked 16-bit
// containers, YUV 4:2:2 with BT.601 full-range colours), read back as the
// RGB the program gets; and a picture sent in every layout the backend takes
// comes back as the same picture, as far as the layout keeps it.
#include "platform/camera_driver/aravis/aravis_formats.h"
#include "platform/camera_driver/aravis/aravis_pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

const ArvPixels kMono = {ARV_SAMPLES_MONO, ARV_PACKING_BYTES, 8};

// The grey levels of a mono frame of n pixels as the program gets them.
std::vector<int> Grey(ArvPixels p, const std::vector<unsigned char> &sent, int n) {
    std::vector<unsigned char> rgb(n * 3, 0xEE);
    EXPECT_EQ(0, ArvPixelsToRgb(p, sent.data(), rgb.data(), n, 1));
    std::vector<int> grey;
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(rgb[i * 3], rgb[i * 3 + 1]);
        EXPECT_EQ(rgb[i * 3], rgb[i * 3 + 2]);
        grey.push_back(rgb[i * 3]);
    }
    return grey;
}

// Four samples each, in the layout's bytes. The program keeps a sample's
// high 8 bits: 1023 -> 255, 0x201 -> 128 at 10 bits; 0xABC -> 0xAB at 12.
TEST(AravisPixels, DeepSamplesKeepTheirHigh8Bits) {
    const struct {
        const char *name;
        ArvPixels layout;
        std::vector<unsigned char> bytes;
        std::vector<int> grey;
    } cases[] = {
        // Little-endian 16-bit containers, the value in the low bits.
        {"Mono10", {ARV_SAMPLES_MONO, ARV_PACKING_LSB16, 10},
         {0xFF, 0x03, 0x01, 0x02, 0x03, 0x00, 0x04, 0x00}, {255, 128, 0, 1}},
        {"Mono12", {ARV_SAMPLES_MONO, ARV_PACKING_LSB16, 12},
         {0xBC, 0x0A, 0x00, 0x08, 0x0F, 0x00, 0x10, 0x00}, {0xAB, 128, 0, 1}},
        {"Mono16", {ARV_SAMPLES_MONO, ARV_PACKING_LSB16, 16},
         {0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x01}, {255, 128, 0, 1}},
        // GigE Vision: 0x3FF and 0x201, then 0x004 and 0x008. Byte 1 holds
        // the first sample's low 2 bits in bits 0-1, the second's in 4-5.
        {"Mono10Packed", {ARV_SAMPLES_MONO, ARV_PACKING_GIGE, 10},
         {0xFF, 0x13, 0x80, 0x01, 0x00, 0x02}, {255, 128, 1, 2}},
        // 0xABC and 0x123, then 0x000 and 0xFFF: low nibbles in byte 1.
        {"Mono12Packed", {ARV_SAMPLES_MONO, ARV_PACKING_GIGE, 12},
         {0xAB, 0x3C, 0x12, 0x00, 0xF0, 0xFF}, {0xAB, 0x12, 0, 255}},
        // PFNC, least significant bit first: 0x3FF, 0x000, 0x2AA, 0x155 in
        // 40 bits.
        {"Mono10p", {ARV_SAMPLES_MONO, ARV_PACKING_PFNC, 10},
         {0xFF, 0x03, 0xA0, 0x6A, 0x55}, {255, 0, 0xAA, 0x55}},
        // 0xABC, 0x123, 0xFFF, 0x080 in 48 bits.
        {"Mono12p", {ARV_SAMPLES_MONO, ARV_PACKING_PFNC, 12},
         {0xBC, 0x3A, 0x12, 0xFF, 0x0F, 0x08}, {0xAB, 0x12, 255, 0x08}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.size(), ArvPixelsFrameBytes(c.layout, 4, 1));
        EXPECT_EQ(c.grey, Grey(c.layout, c.bytes, 4));
    }
}

// A packed Bayer frame is unpacked first, then read as its name says: a
// BayerGR12p cell of green 0x100, red 0x200, blue 0x300, green 0x400 (top
// left to bottom right) gives red 0x20, blue 0x30, green the mean of 0x10
// and 0x40.
TEST(AravisPixels, PackedBayerCellsAreReadAsTheirNamesSay) {
    const ArvPixels gr12p = {ARV_SAMPLES_BAYER_GR, ARV_PACKING_PFNC, 12};
    const unsigned char cell[6] = {0x00, 0x01, 0x20, 0x00, 0x03, 0x40};
    ASSERT_EQ(6u, ArvPixelsFrameBytes(gr12p, 2, 2));
    unsigned char rgb[12];
    ASSERT_EQ(0, ArvPixelsToRgb(gr12p, cell, rgb, 2, 2));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(0x20, rgb[i * 3]);
        EXPECT_EQ((0x10 + 0x40 + 1) / 2, rgb[i * 3 + 1]);
        EXPECT_EQ(0x30, rgb[i * 3 + 2]);
    }
}

// Two pixels of YUV 4:2:2 in each byte order. BT.601 full range:
// R = Y + 1.402 (V - 128), G = Y - 0.344 (U - 128) - 0.714 (V - 128),
// B = Y + 1.772 (U - 128).
TEST(AravisPixels, Yuv422PairsGiveBt601Colours) {
    const struct {
        int y0, y1, u, v;
        unsigned char first[3], second[3];
    } cases[] = {
        {100, 200, 128, 128, {100, 100, 100}, {200, 200, 200}},  // no chroma: grey
        {100, 100, 128, 228, {240, 29, 100}, {240, 29, 100}},    // 240.2, 28.6, 100
        {60, 60, 228, 128, {60, 26, 237}, {60, 26, 237}},        // 60, 25.6, 237.2
        {200, 200, 228, 128, {200, 166, 255}, {200, 166, 255}},  // blue beyond 255
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.y0 * 1000 + c.u);
        const unsigned char yuyv[4] = {(unsigned char)c.y0, (unsigned char)c.u,
                                       (unsigned char)c.y1, (unsigned char)c.v};
        const unsigned char uyvy[4] = {(unsigned char)c.u, (unsigned char)c.y0,
                                       (unsigned char)c.v, (unsigned char)c.y1};
        const struct {
            ArvSamples samples;
            const unsigned char *bytes;
        } orders[] = {{ARV_SAMPLES_YUYV, yuyv}, {ARV_SAMPLES_UYVY, uyvy}};
        for (const auto &o : orders) {
            ArvPixels p = {o.samples, ARV_PACKING_BYTES, 8};
            ASSERT_EQ(4u, ArvPixelsFrameBytes(p, 2, 1));
            unsigned char rgb[6];
            ASSERT_EQ(0, ArvPixelsToRgb(p, o.bytes, rgb, 2, 1));
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(c.first[k], rgb[k]) << "order " << o.samples << " channel " << k;
                EXPECT_EQ(c.second[k], rgb[3 + k]) << "order " << o.samples << " channel " << k;
            }
        }
    }
}

// What a camera sends, read by hand: the mosaic's red, greens and blue sit
// where each layout's name says, and BGR8 is stored blue first.
TEST(AravisPixels, LayoutsAreReadAsTheirNamesSay) {
    const unsigned char cell[4] = {10, 20, 30, 40};  // top-left, top-right, bottom-left, bottom-right
    const struct {
        ArvSamples samples;
        unsigned char r, g, b;
    } cases[] = {
        {ARV_SAMPLES_BAYER_RG, 10, 25, 40},
        {ARV_SAMPLES_BAYER_GR, 20, 25, 30},
        {ARV_SAMPLES_BAYER_GB, 30, 25, 20},
        {ARV_SAMPLES_BAYER_BG, 40, 25, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.samples);
        unsigned char rgb[12];
        ASSERT_EQ(0, ArvPixelsToRgb({c.samples, ARV_PACKING_BYTES, 8}, cell, rgb, 2, 2));
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(c.r, rgb[i * 3]);
            EXPECT_EQ(c.g, rgb[i * 3 + 1]);
            EXPECT_EQ(c.b, rgb[i * 3 + 2]);
        }
    }
    const unsigned char bgr[3] = {1, 2, 3};
    unsigned char rgb[3];
    ASSERT_EQ(0, ArvPixelsToRgb({ARV_SAMPLES_BGR, ARV_PACKING_BYTES, 8}, bgr, rgb, 1, 1));
    EXPECT_EQ(3, rgb[0]);
    EXPECT_EQ(2, rgb[1]);
    EXPECT_EQ(1, rgb[2]);
}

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

// The in-process fake writes every layout from the camera model's RGB, the
// backend reads it back: RGB and Bayer layouts keep each cell's colour,
// mono ones its Rec. 601 luma, YUV 4:2:2 its colour within a level or two
// of rounding, at every depth and packing.
TEST(AravisPixels, EveryFormatTakenRoundTripsTheCellPicture) {
    int count = 0;
    const ArvFormat *formats = ArvFormatsPreferred(&count);
    ASSERT_GE(count, 40);
    std::vector<unsigned char> picture = CellPicture();
    for (int f = 0; f < count; f++) {
        const ArvFormat &format = formats[f];
        SCOPED_TRACE(format.name);
        ASSERT_EQ(&format, ArvFormatOfCode(format.code));
        ASSERT_EQ(&format, ArvFormatNamed(format.name));
        size_t bytes = ArvPixelsFrameBytes(format.pixels, kW, kH);
        ASSERT_GT(bytes, 0u);
        std::vector<unsigned char> sent(bytes), back(kW * kH * 3, 0xEE);
        ASSERT_EQ(0, ArvPixelsFromRgb(format.pixels, picture.data(), sent.data(), kW, kH));
        ASSERT_EQ(0, ArvPixelsToRgb(format.pixels, sent.data(), back.data(), kW, kH));
        bool mono = format.pixels.samples == ARV_SAMPLES_MONO;
        bool yuv = format.pixels.samples == ARV_SAMPLES_YUYV ||
                   format.pixels.samples == ARV_SAMPLES_UYVY;
        for (int i = 0; i < kW * kH; i++) {
            const unsigned char *p = &picture[i * 3], *q = &back[i * 3];
            int luma = (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
            for (int k = 0; k < 3; k++) {
                int want = mono ? luma : p[k];
                EXPECT_LE(std::abs(want - q[k]), yuv ? 2 : 0) << "pixel " << i << " channel " << k;
            }
        }
    }
}

// The order the backend prefers, as its documentation gives it.
TEST(AravisPixels, FormatsArePreferredColourFirstThenFewestBits) {
    const char *order[] = {"RGB8", "BGR8", "BayerRG8", "BayerGR8", "BayerGB8", "BayerBG8",
                           "YUV422_8", "YUV422_8_UYVY", "Mono8"};
    for (int i = 0; i < 9; i++) EXPECT_EQ(i, ArvFormatRank(ArvFormatNamed(order[i])->code));
    EXPECT_LT(ArvFormatRank(ArvFormatNamed("BayerBG16")->code),
              ArvFormatRank(ArvFormatNamed("Mono10p")->code));
    EXPECT_LT(ArvFormatRank(ArvFormatNamed("Mono10p")->code),
              ArvFormatRank(ArvFormatNamed("Mono16")->code));
    EXPECT_EQ(-1, ArvFormatRank(0x02200016));  // RGBa8: not taken
    EXPECT_EQ(nullptr, ArvFormatOfCode(0x02200016));
}

TEST(AravisPixels, NoLayoutConvertsNothing) {
    unsigned char src[12] = {0}, out[12];
    std::fill(out, out + 12, 0x5A);
    const ArvPixels invalid[] = {ARV_PIXELS_NONE,
                                 {ARV_SAMPLES_RGB, ARV_PACKING_PFNC, 10},
                                 {ARV_SAMPLES_MONO, ARV_PACKING_LSB16, 8}};
    for (const ArvPixels &p : invalid) {
        EXPECT_EQ(0u, ArvPixelsFrameBytes(p, 2, 2));
        EXPECT_EQ(-1, ArvPixelsToRgb(p, src, out, 2, 2));
        EXPECT_EQ(-1, ArvPixelsFromRgb(p, src, out, 2, 2));
    }
    for (unsigned char v : out) EXPECT_EQ(0x5A, v);
    (void)kMono;
}

}  // namespace
