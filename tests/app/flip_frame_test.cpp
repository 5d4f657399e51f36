// FlipFrame over small frames; the geometry comes from the camera object.
#include <gtest/gtest.h>

#include <vector>

#include "app/live_view.h"
#include "camera/camera.h"

namespace {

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
    Camera.width = GetParam().width;
    Camera.height = GetParam().height;
    size_t row = (size_t)Camera.width * 3;
    std::vector<unsigned char> src = Frame(Camera.width, Camera.height);
    std::vector<unsigned char> dst(src.size() + 1, 0xEE);  // one guard byte
    FlipFrame(src.data(), dst.data());
    for (int i = 0; i < Camera.height; i++)
        EXPECT_TRUE(std::equal(dst.begin() + i * row, dst.begin() + (i + 1) * row,
                               src.begin() + (Camera.height - 1 - i) * row))
            << "row " << i;
    EXPECT_EQ(dst.back(), 0xEE);

    std::vector<unsigned char> back(src.size());
    FlipFrame(dst.data(), back.data());
    EXPECT_EQ(back, src);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlipFrameTest,
                         ::testing::Values(FlipCase{320, 240}, FlipCase{322, 3},
                                           FlipCase{5, 1}, FlipCase{1, 2}));

TEST(FlipFrameEdgeTest, OneRowIsCopiedUnchangedAndHeightZeroCopiesNothing)
{
    Camera.width = 4;
    Camera.height = 1;
    std::vector<unsigned char> src = Frame(4, 1), dst(12, 0);
    FlipFrame(src.data(), dst.data());
    EXPECT_EQ(dst, src);

    Camera.height = 0;
    std::vector<unsigned char> untouched(12, 0x55);
    FlipFrame(src.data(), untouched.data());
    EXPECT_EQ(untouched, std::vector<unsigned char>(12, 0x55));
}

}  // namespace
