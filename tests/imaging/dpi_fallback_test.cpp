// Without a display the bitmap header records 96 pixels per inch.
#include "platform/imaging/imaging.h"
#include "tests/imaging/avi_test_support.h"

#include <gtest/gtest.h>

TEST(DisplayResolution, NoDisplayGives3779PelsPerMetre)
{
    ImgFormatRegisterAVI();
    ScratchDir scratch;
    // Unset, and set to a display nobody serves.
    for (const char *display : {(const char *)nullptr, ":999"}) {
        EnvOverride env("DISPLAY", display);
        std::string path = scratch.Path("dpi.avi");
        ASSERT_EQ(WriteRecording(path, 4, 2, 1), IMG_ERR_NONE);
        int64_t x = 0, y = 0;
        ASSERT_TRUE(ReadPelsPerMeter(path, &x, &y));
        EXPECT_EQ(x, 3779) << "DISPLAY=" << (display ? display : "(unset)");
        EXPECT_EQ(y, 3779) << "DISPLAY=" << (display ? display : "(unset)");
    }
}
