// The packing conversion between interleaved and plane-separated samples.
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <vector>

// `depth` is the number of samples per pixel, and so the number of planes.
struct PackingCase {
    int width, height, depth;
};

// gtest finds this by argument type and uses it to show the parameter of a failing case.
static void PrintTo(const PackingCase &c, std::ostream *os)
{
    *os << c.width << "x" << c.height << ", " << c.depth << " planes";
}

class PackingTest : public ::testing::TestWithParam<PackingCase> {};

static std::vector<unsigned char> Numbered(size_t n)
{
    std::vector<unsigned char> v(n);
    // Sample 0 is 13 and sample 256 is 14 (1792 + 1 + 13, modulo 256), so data displaced by 256
    // samples does not pass for the right data.
    for (size_t i = 0; i < n; i++)
        v[i] = (unsigned char)(i * 7 + i / 256 + 13);  // not periodic in 3 or 256
    return v;
}

TEST_P(PackingTest, PackedToPlanesPutsSampleOfPixelIInPlanePAtI)
{
    PackingCase c = GetParam();
    size_t count = (size_t)c.width * c.height;
    std::vector<unsigned char> src = Numbered(count * c.depth);
    std::vector<unsigned char> dst(count * c.depth, 0xEE);

    ImgConvertPacking(src.data(), dst.data(), c.width, c.height, c.depth, IMG_BYTE, 1);

    // For 3 x 2 pixels of 3 samples, count is 6: sample 1 of pixel 4 moves from 3 * 4 + 1 = 13 to
    // 1 * 6 + 4 = 10. The index runs on across rows, so neither layout has row padding.
    for (int p = 0; p < c.depth; p++)
        for (size_t i = 0; i < count; i++)
            ASSERT_EQ(dst[p * count + i], src[c.depth * i + p]) << "plane " << p << " pixel " << i;
}

TEST_P(PackingTest, PlanesToPackedIsTheReverse)
{
    PackingCase c = GetParam();
    size_t count = (size_t)c.width * c.height;
    std::vector<unsigned char> planes = Numbered(count * c.depth);
    std::vector<unsigned char> packed(count * c.depth, 0xEE);
    std::vector<unsigned char> back(count * c.depth, 0xEE);

    // The last argument picks the direction: 0 packs planes, 1 separates them.
    ImgConvertPacking(planes.data(), packed.data(), c.width, c.height, c.depth, IMG_BYTE, 0);
    for (int p = 0; p < c.depth; p++)
        for (size_t i = 0; i < count; i++)
            ASSERT_EQ(packed[c.depth * i + p], planes[p * count + i]) << "plane " << p << " pixel " << i;

    ImgConvertPacking(packed.data(), back.data(), c.width, c.height, c.depth, IMG_BYTE, 1);
    EXPECT_EQ(back, planes);
}

// Rows of 322 * 3 = 966 bytes are no multiple of 4, so padding slipped in at row ends would show.
// With depth 1 both layouts are the same and the conversion is a plain copy.
INSTANTIATE_TEST_SUITE_P(Sizes, PackingTest,
                         ::testing::Values(PackingCase{1, 1, 3}, PackingCase{3, 2, 3},
                                           PackingCase{5, 3, 3}, PackingCase{322, 7, 3},
                                           PackingCase{320, 240, 3}, PackingCase{4, 5, 1},
                                           PackingCase{7, 3, 4}));

TEST(Packing, UnknownDataTypeLeavesTheDestinationAlone)
{
    std::vector<unsigned char> src = Numbered(2 * 2 * 3);
    std::vector<unsigned char> dst(src.size(), 0xEE);
    ImgConvertPacking(src.data(), dst.data(), 2, 2, 3, IMG_BYTE + 1, 1);
    EXPECT_EQ(dst, std::vector<unsigned char>(src.size(), 0xEE));
}
