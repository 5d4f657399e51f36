// The camera start-up against the recording fake of the driver layer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "camera/camera.h"
#include "tests/fakes/fake_camera.h"
#include "tests/support/capture_stdout.h"

namespace {

class StartCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeCamera() = FakeCameraConfig();
        FakeCameraCalls().clear();
    }
    void TearDown() override
    {
        ImgImageDestroy(FrameImage);
        FrameImage = NULL;
        free(DisplayBuffer);
        DisplayBuffer = NULL;
    }
    int Start(std::string *printed)
    {
        StdoutCapture capture;
        int result = StartCamera();
        *printed = capture.Finish();
        return result;
    }
};

const std::vector<std::string> kSetupSequence = {
    "CheckLink",          "SelectCamera 0",       "InitCamera",
    "SetVideoFormat 0",   "SetVideoMode 1",       "SetVideoFrameRate 4",
    "Inquire",            "Status",               "SetAutoMode 0",
    "SetValues 500",      "StartImageCapture",
};

TEST_F(StartCameraTest, ConfiguresTheCameraInOrderAndCreatesTheFrameStores)
{
    std::string printed;
    EXPECT_EQ(Start(&printed), 1);
    EXPECT_EQ(FakeCameraCalls(), kSetupSequence);
    EXPECT_EQ(printed, "");

    ASSERT_NE(FrameImage, nullptr);
    EXPECT_EQ(FrameImage->width, 320);
    EXPECT_EQ(FrameImage->height, 240);
    EXPECT_EQ(FrameImage->colorSpace, IMG_RGB);
    EXPECT_EQ(FrameImage->dataType, IMG_BYTE);
    EXPECT_EQ(FrameImage->size, 320u * 240u * 3u);
    ASSERT_NE(DisplayBuffer, nullptr);
}

TEST_F(StartCameraTest, FrameStoresFollowThePublishedSize)
{
    FakeCamera().width = 322;
    FakeCamera().height = 7;
    std::string printed;
    ASSERT_EQ(Start(&printed), 1);
    EXPECT_EQ(FrameImage->width, 322);
    EXPECT_EQ(FrameImage->height, 7);
    EXPECT_EQ(FrameImage->size, 322u * 7u * 3u);
    // The whole buffer must be ours: write its last byte under the sanitizer.
    DisplayBuffer[322 * 7 * 3 - 1] = 1;
}

TEST_F(StartCameraTest, NoLinkPrintsTheMessageAndCallsNothingElse)
{
    FakeCamera().linkResult = 1;
    std::string printed;
    EXPECT_EQ(Start(&printed), 0);
    EXPECT_EQ(printed, "Erro ao detectar a camera.");
    EXPECT_EQ(FakeCameraCalls(), std::vector<std::string>{"CheckLink"});
    EXPECT_EQ(FrameImage, nullptr);
    EXPECT_EQ(DisplayBuffer, nullptr);
}

TEST_F(StartCameraTest, SetupErrorsAreIgnored)
{
    FakeCamera().setupResult = -1;
    std::string printed;
    EXPECT_EQ(Start(&printed), 1);
    EXPECT_EQ(FakeCameraCalls(), kSetupSequence);
    EXPECT_EQ(printed, "");
}

TEST_F(StartCameraTest, FailsWhenNoFrameImageCanBeMade)
{
    FakeCamera().width = 0;   // a camera that published no size
    std::string printed;
    EXPECT_EQ(Start(&printed), 0);
    EXPECT_EQ(FrameImage, nullptr);
    EXPECT_EQ(DisplayBuffer, nullptr);
}

}  // namespace
