// RAW8 Bayer frames through BayerToRgb8 (libdc1394's demosaicing, the path
// getRGB takes for a camera that names its colour filter): a flat colour
// mosaicked under each filter comes back as that colour, and only when the
// filter read is the one the mosaic was made with.
#include "platform/camera_driver/dc1394/dc1394_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The channel each filter passes in its 2 x 2 cell, row by row.
const struct {
    dc1394color_filter_t filter;
    int cell[4];
} kFilters[] = {
    {DC1394_COLOR_FILTER_RGGB, {0, 1, 1, 2}},
    {DC1394_COLOR_FILTER_GBRG, {1, 2, 0, 1}},
    {DC1394_COLOR_FILTER_GRBG, {1, 0, 2, 1}},
    {DC1394_COLOR_FILTER_BGGR, {2, 1, 1, 0}},
};

std::vector<uint8_t> Mosaic(const int *cell, const uint8_t rgb[3], int w, int h) {
    std::vector<uint8_t> raw((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) raw[(size_t)y * w + x] = rgb[cell[(y & 1) * 2 + (x & 1)]];
    return raw;
}

TEST(BayerToRgb8, AFlatColourComesBackUnderItsOwnFilterOnly) {
    const int w = 16, h = 12;
    const uint8_t colour[3] = {200, 90, 30};
    for (const auto &made : kFilters) {
        std::vector<uint8_t> raw = Mosaic(made.cell, colour, w, h);
        for (const auto &read : kFilters) {
            std::vector<uint8_t> rgb((size_t)w * h * 3, 0);
            ASSERT_EQ(0, BayerToRgb8(raw.data(), rgb.data(), w, h, read.filter));
            // Away from the edges, where the demosaicing has every neighbour.
            int off = 0;
            for (int y = 2; y < h - 2; y++)
                for (int x = 2; x < w - 2; x++)
                    for (int c = 0; c < 3; c++)
                        off = std::max(off, std::abs(rgb[((size_t)y * w + x) * 3 + c] - colour[c]));
            if (read.filter == made.filter)
                EXPECT_LE(off, 1) << "filter " << made.filter;
            else
                EXPECT_GT(off, 50) << "made " << made.filter << ", read " << read.filter;
        }
    }
}

}  // namespace
