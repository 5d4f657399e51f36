// Whether the two pattern halves look the same in the window, decided from
// the pattern's pixels over the part the window shows (320 x 240 of each
// 512 x 512 half, from its bottom-left corner).
#include <gtest/gtest.h>

#include <vector>

#include "pattern/texture_image.h"
#include "record/picture/alike_halves.h"

namespace {

struct Pattern {
    std::vector<unsigned char> pixels;
    TextureImage image;

    Pattern(int width, int height) : pixels((size_t)width * height * 4) {
        image = {width, height, 4, TEXTURE_RGBA, pixels.data(), 0};
        // Both halves alike: a colour from the position within the half.
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                unsigned char *p = At(x, y);
                p[0] = (unsigned char)(x * 7 + (y % 512) * 3);
                p[1] = (unsigned char)(x ^ (y % 512));
                p[2] = (unsigned char)((y % 512) / 2);
                p[3] = 255;
            }
    }
    // Buffer rows count from the bottom; half 1 starts at row 512.
    unsigned char *At(int x, int y) { return pixels.data() + ((size_t)y * image.width + x) * 4; }
};

TEST(HalvesLookAlike, ComparesThePartTheWindowShowsAndNothingElse) {
    struct Case {
        const char *what;
        int width, height;
        int x, y;            // a pixel of half 1 changed there (-1: none)
        int alike;
    } cases[] = {
        {"equal halves", 512, 1024, -1, -1, 1},
        {"a change at the shown part's top-right pixel", 512, 1024, 319, 512 + 239, 0},
        {"a change at its bottom-left pixel", 512, 1024, 0, 512, 0},
        {"a change in the half's unshown columns", 512, 1024, 320, 512 + 10, 1},
        {"a change in the half's unshown rows", 512, 1024, 10, 512 + 240, 1},
        {"a change in the unshown alpha", 512, 1024, 400, 512 + 400, 1},
        {"a wider picture, its extra columns never drawn", 1024, 1024, 700, 512 + 5, 1},
        {"a picture too short for half 1", 512, 512, -1, -1, 0},
        {"sides not powers of two: a scaled texture", 500, 1000, -1, -1, 0},
    };
    for (const Case &c : cases) {
        Pattern p(c.width, c.height);
        if (c.x >= 0)
            p.At(c.x, c.y)[c.x == 400 ? 3 : 1] ^= 0x40;
        EXPECT_EQ(c.alike, HalvesLookAlike(&p.image, 320, 240)) << c.what;
    }
}

TEST(HalvesLookAlike, AnEmptyPictureDrawsNothingAndAWiderViewShowsMore) {
    TextureImage empty = {0, 0, 4, TEXTURE_RGBA, nullptr, 0};
    EXPECT_EQ(1, HalvesLookAlike(&empty, 320, 240));
    // A frame larger than the half shows all of it: a change near the
    // half's top-right corner counts then, and not at 320 x 240.
    Pattern p(512, 1024);
    p.At(500, 512 + 500)[0] ^= 0x40;
    EXPECT_EQ(1, HalvesLookAlike(&p.image, 320, 240));
    EXPECT_EQ(0, HalvesLookAlike(&p.image, 640, 600));
}

}  // namespace
