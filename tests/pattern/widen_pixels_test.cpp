// WidenPixels for every count around the fast path's step and stopping point,
// against the plain definition, with guard bytes to catch a write too far.
#include "pattern/widen_pixels.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(WidenPixels, EveryCountUpToFortyMatchesByteByByte) {
    for (size_t n = 0; n <= 40; n++) {
        std::vector<unsigned char> rgb(3 * n);
        for (size_t i = 0; i < rgb.size(); i++)
            rgb[i] = (unsigned char)(i * 37 + n);
        std::vector<unsigned char> rgba(4 * n + 8, 0x5A);
        WidenPixels(rgba.data(), rgb.data(), n);

        std::vector<unsigned char> expected(4 * n + 8, 0x5A);
        for (size_t k = 0; k < n; k++) {
            expected[4 * k] = rgb[3 * k];
            expected[4 * k + 1] = rgb[3 * k + 1];
            expected[4 * k + 2] = rgb[3 * k + 2];
            expected[4 * k + 3] = 255;
        }
        EXPECT_EQ(rgba, expected) << n << " pixels";
    }
}

}  // namespace
