// FlipFrame over small frames of the sizes given.
#include <gtest/gtest.h>

#include <vector>

#include "platform/imaging/imaging.h"

namespace {

// Bytes run 3, 10, 17 and so on modulo 256. As 7 is odd, a value returns only after 256 bytes, so
// swapped channels or a row shifted by a few bytes would show.
std::vector<unsigned char> Frame(int width, int height)
{
    std::vector<unsigned char> frame((size_t)width * height * 3);
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (unsigned char)(i * 7 + 3);
    return frame;
}

struct FlipCase { int width, height; };

class FlipFrameTest : public ::testing::TestWithParam<FlipCase> {};

TEST_P(FlipFrameTest, ReversesRowsAndKeepsBytesWithinARow)
{
    const int width = GetParam().width, height = GetParam().height;
    size_t row = (size_t)width * 3;
    std::vector<unsigned char> src = Frame(width, height);
    std::vector<unsigned char> dst(src.size() + 1, 0xEE);  // one guard byte
    FlipFrame(src.data(), dst.data(), width, height);
    for (int i = 0; i < height; i++)
        EXPECT_TRUE(std::equal(dst.begin() + i * row, dst.begin() + (i + 1) * row,
                               src.begin() + (height - 1 - i) * row))
            << "row " << i;
    EXPECT_EQ(dst.back(), 0xEE);

    // Flipping twice must give the source back; dst's guard byte lies past the frame and takes no
    // part.
    std::vector<unsigned char> back(src.size());
    FlipFrame(dst.data(), back.data(), width, height);
    EXPECT_EQ(back, src);
}

// Rows of 322 pixels are 966 bytes, not a multiple of 4, so assumed row padding would show. The
// odd height has a middle row that stays in place.
INSTANTIATE_TEST_SUITE_P(Sizes, FlipFrameTest,
                         ::testing::Values(FlipCase{320, 240}, FlipCase{322, 3},
                                           FlipCase{5, 1}, FlipCase{1, 2}));

TEST(FlipFrameEdgeTest, OneRowIsCopiedUnchangedAndHeightZeroCopiesNothing)
{
    std::vector<unsigned char> src = Frame(4, 1), dst(12, 0);
    FlipFrame(src.data(), dst.data(), 4, 1);
    EXPECT_EQ(dst, src);

    // The source bytes run from 3 to 80, so none equals 0x55 and a single copied byte would be
    // noticed.
    std::vector<unsigned char> untouched(12, 0x55);
    FlipFrame(src.data(), untouched.data(), 4, 0);
    EXPECT_EQ(untouched, std::vector<unsigned char>(12, 0x55));
}

}  // namespace
