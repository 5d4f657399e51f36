// With a display the bitmap header records the X server's resolution, the
// one xdpyinfo reports.
#include "platform/imaging/imaging.h"
#include "tests/imaging/avi_test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

TEST(DisplayResolution, PelsPerMetreMatchXdpyinfo)
{
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs DISPLAY";

    int status = -1;
    std::string info = RunCommand("xdpyinfo", &status);
    ASSERT_EQ(status, 0) << "xdpyinfo cannot reach " << display;
    size_t at = info.find("resolution:");
    ASSERT_NE(at, std::string::npos) << info;
    int xDpi = 0, yDpi = 0;
    ASSERT_EQ(sscanf(info.c_str() + at, "resolution: %dx%d dots per inch", &xDpi, &yDpi), 2);

    ImgFormatRegisterAVI();
    ScratchDir scratch;
    std::string path = scratch.Path("dpi.avi");
    ASSERT_EQ(WriteRecording(path, 4, 2, 1), IMG_ERR_NONE);
    int64_t x = 0, y = 0;
    ASSERT_TRUE(ReadPelsPerMeter(path, &x, &y));
    EXPECT_EQ(x, (int64_t)(xDpi * 39.37007874015748)) << xDpi << " dpi across";
    EXPECT_EQ(y, (int64_t)(yDpi * 39.37007874015748)) << yDpi << " dpi down";
}
