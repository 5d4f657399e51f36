// One idle pass against the fake camera, with no window: FrameImage is left
// null so that Display returns before any drawing.
#include <gtest/gtest.h>
#include <limits.h>

#include <vector>

#include "app/live_view.h"
#include "camera/camera.h"
#include "platform/camera_driver/1394Camera.h"
#include "tests/fakes/fake_camera.h"

namespace {

TEST(IdleTest, GrabsOneFrameAndLeavesItTurnedOverInDisplayBuffer)
{
    FakeCameraCalls().clear();
    Camera.width = 3;
    Camera.height = 2;
    std::vector<unsigned char> display(3 * 2 * 3, 0);
    DisplayBuffer = display.data();
    Idle();
    EXPECT_EQ(FakeCameraCalls(), (std::vector<std::string>{"CaptureNewestImage", "getRGB"}));
    // The fake's pixels are (column, row from the top, frame count).
    for (int row = 0; row < 2; row++) {
        for (int x = 0; x < 3; x++) {
            const unsigned char *p = &display[(row * 3 + x) * 3];
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], 1 - row) << "display row 0 is the camera's bottom row";
        }
    }
    DisplayBuffer = NULL;
}

// A slow camera's next frame may be seconds away, and GLUT serves keys
// only between passes: a pass waits for a frame a few ms at most. One that
// got none leaves the last picture where it was.
TEST(IdleTest, APassWaitsAFewMsAtMostAndKeepsTheLastPictureWithoutAFrame)
{
    Camera.width = 3;
    Camera.height = 2;
    for (int result : {CAM_NO_FRAME, CAM_BAD_FRAMES}) {
        SCOPED_TRACE(result);
        FakeCameraCalls().clear();
        FakeCamera().newestResult = result;
        std::vector<unsigned char> display(3 * 2 * 3, 77);
        DisplayBuffer = display.data();
        Idle();
        EXPECT_EQ(FakeCameraCalls(), (std::vector<std::string>{"CaptureNewestImage"}));
        EXPECT_GE(FakeCamera().newestTimeoutMs, 0) << "not the camera's own bound";
        EXPECT_LE(FakeCamera().newestTimeoutMs, 10);
        EXPECT_EQ(display, std::vector<unsigned char>(3 * 2 * 3, 77));
    }
    FakeCamera().newestResult = 0;
    DisplayBuffer = NULL;
}

TEST(IdleTest, NoGrabBufferMeansNoCaptureAndNoFlip)
{
    FakeCameraCalls().clear();
    Camera.width = INT_MAX;  // a frame no allocator can give
    Camera.height = INT_MAX;
    unsigned char untouched[4] = {1, 2, 3, 4};
    DisplayBuffer = untouched;
    Idle();
    EXPECT_TRUE(FakeCameraCalls().empty());
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[3], 4);
    DisplayBuffer = NULL;
}

}  // namespace
