// The camera start-up against the recording fake of the driver layer.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>

#include "camera/camera.h"
#include "tests/fakes/fake_camera.h"
#include "tests/support/capture_stdout.h"

namespace {

// Each test sets fields of the fake camera, calls Start and then looks at the recorded calls, the
// printed text and the two global frame stores. TearDown releases those stores and nulls them, so
// it may run again; the tests that loop over cases rely on this when they call SetUp and TearDown
// by hand.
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
    // Returns StartCamera's result, 1 or 0, and puts what it printed into the string, which is
    // overwritten on each call.
    int Start(std::string *printed)
    {
        StdoutCapture capture;
        int result = StartCamera();
        *printed = capture.Finish();
        return result;
    }
};

// The full list of driver calls for the fake's default settings. Its order matters beyond the
// comparison: the control test takes the first eight entries, up to and including Status, as the
// part that does not depend on the shutter.
const std::vector<std::string> kSetupSequence = {
    "CheckLink",          "SelectCamera 0",       "InitCamera",
    "SetVideoFormat 0",   "SetVideoMode 1",       "SetVideoFrameRate 4",
    "Inquire",            "Status",               "SetAutoMode 0",
    "SetValues 500",      "SetFeaturesManual",    "StartImageCapture",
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
    // A size unlike the default 320 by 240, so fixed dimensions would be caught. The frame needs
    // 322 * 7 * 3 = 6762 bytes, with rows of 966 bytes that are not a multiple of 4.
    FakeCamera().width = 322;
    FakeCamera().height = 7;
    std::string printed;
    ASSERT_EQ(Start(&printed), 1);
    EXPECT_EQ(FrameImage->width, 322);
    EXPECT_EQ(FrameImage->height, 7);
    EXPECT_EQ(FrameImage->size, 322u * 7u * 3u);
    // The whole frame fits the block the allocator gave.
    EXPECT_GE(malloc_usable_size(DisplayBuffer), 322u * 7u * 3u);
}

TEST_F(StartCameraTest, ASlowCameraIsSaidAtStartUpWithWhatARecordingWillTake)
{
    // A recording takes 66 periods at least (60 frames and the pictures
    // before them); it may run for 240 periods, from 20 s up to 120 s.
    const struct {
        double fps;
        const char *line;
    } cases[] = {
        {30, ""},
        {15, ""},
        {7.5, "The camera runs at 7.5 frames/s: a recording takes at least 9 s, and up to 32 s.\n"},
        {3.75, "The camera runs at 3.75 frames/s: a recording takes at least 18 s, and up to 64 s.\n"},
        {1.875, "The camera runs at 1.875 frames/s: a recording takes at least 35 s, and up to 120 s.\n"},
        {0.6, "The camera runs at 0.6 frames/s: a recording takes at least 110 s, and up to 120 s.\n"},
        // 60 frames would fit its 120 s; the pictures before them do not.
        {0.5, "The camera runs at 0.5 frames/s: a recording takes longer than its 120 s; "
              "recordings will end without a video file.\n"},
        {0.4, "The camera runs at 0.4 frames/s: a recording takes longer than its 120 s; "
              "recordings will end without a video file.\n"},
        {0, ""},  // a backend that cannot tell
    };
    for (const auto &c : cases) {
        SetUp();
        FakeCamera().framesPerSecond = c.fps;
        std::string printed;
        EXPECT_EQ(Start(&printed), 1);
        EXPECT_EQ(printed, c.line) << c.fps;
        TearDown();
    }
    EXPECT_EQ(RecordingBoundUs(30), 20000000);
    EXPECT_EQ(RecordingBoundUs(3.75), 64000000);
    EXPECT_EQ(RecordingBoundUs(0.1), 120000000);
}

TEST_F(StartCameraTest, NoLinkPrintsTheMessageAndCallsNothingElse)
{
    // A nonzero result from CheckLink means that no camera was found; start-up must stop there,
    // before a camera is selected.
    FakeCamera().linkResult = 1;
    std::string printed;
    EXPECT_EQ(Start(&printed), 0);
    EXPECT_EQ(printed, "Erro ao detectar a camera.");
    EXPECT_EQ(FakeCameraCalls(), std::vector<std::string>{"CheckLink"});
    EXPECT_EQ(FrameImage, nullptr);
    EXPECT_EQ(DisplayBuffer, nullptr);
}

TEST_F(StartCameraTest, SetupErrorsAreIgnoredButAnUnreadableControlIsLeftAlone)
{
    FakeCamera().setupResult = -1;
    std::string printed;
    EXPECT_EQ(Start(&printed), 1);
    // The default sequence without SetAutoMode and SetValues: with its state unreadable, the
    // shutter is not touched. Nothing is printed either, unlike the case where the camera reports
    // that it has no manual control. The other calls still follow one another although each setup
    // step fails.
    const std::vector<std::string> expected = {
        "CheckLink",        "SelectCamera 0", "InitCamera",          "SetVideoFormat 0",
        "SetVideoMode 1",   "SetVideoFrameRate 4", "Inquire",        "Status",
        "SetFeaturesManual", "StartImageCapture"};
    EXPECT_EQ(FakeCameraCalls(), expected);
    EXPECT_EQ(printed, "");
}

// The control is set only as the camera allows, and said when it is not
// set as asked.
TEST_F(StartCameraTest, ControlFollowsWhatTheCameraAllows)
{
    struct Case {
        // The shutter wanted is 500, moved to the nearest end of min..max when it lies outside: a
        // maximum of 300 gives 300, a minimum of 600 gives 600. A range of 500..500 still counts
        // as allowed and prints nothing. Without a manual control, no value is sent at all.
        int present, manual;
        unsigned short min, max;
        std::vector<std::string> calls;  // between Status and StartImageCapture
        std::string printed;
    } cases[] = {
        {1, 1, 1, 4095, {"SetAutoMode 0", "SetValues 500"}, ""},
        {1, 1, 500, 500, {"SetAutoMode 0", "SetValues 500"}, ""},
        {1, 1, 1, 300, {"SetAutoMode 0", "SetValues 300"},
         "Shutter 500 is outside the camera's range 1..300; using 300.\n"},
        {1, 1, 600, 4095, {"SetAutoMode 0", "SetValues 600"},
         "Shutter 500 is outside the camera's range 600..4095; using 600.\n"},
        {1, 0, 1, 4095, {},
         "The camera's shutter cannot be set by hand; its exposure stays as it is.\n"},
        {0, 0, 0, 0, {},
         "The camera's shutter cannot be set by hand; its exposure stays as it is.\n"},
    };
    for (const Case &c : cases) {
        // SetUp restores the fake's defaults, then TearDown frees the frame stores of the previous
        // case. The last case's stores are left to the fixture's own TearDown.
        SetUp();
        TearDown();
        FakeCamera().controlPresent = c.present;
        FakeCamera().controlManual = c.manual;
        FakeCamera().controlMin = c.min;
        FakeCamera().controlMax = c.max;
        std::string printed;
        EXPECT_EQ(Start(&printed), 1);
        // The first eight calls, CheckLink to Status, are the same in every case; the case's own
        // calls come next, then the two that close every start-up.
        std::vector<std::string> expected(kSetupSequence.begin(), kSetupSequence.begin() + 8);
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        expected.push_back("SetFeaturesManual");
        expected.push_back("StartImageCapture");
        EXPECT_EQ(FakeCameraCalls(), expected) << c.min << ".." << c.max;
        EXPECT_EQ(printed, c.printed);
    }
}

// Features left automatic are each said once, in a fixed order, after the
// shutter and before the capture starts.
TEST_F(StartCameraTest, FeaturesLeftAutomaticAreSaidOnceEach)
{
    const std::string gain =
        "The camera's gain cannot be set by hand; its brightness may change on its own.\n";
    const std::string exposure =
        "The camera's auto exposure cannot be switched off; its brightness may change on its own.\n";
    const std::string balance =
        "The camera's white balance cannot be set by hand; its colours may change on their own.\n";
    const std::string brightness =
        "The camera's brightness cannot be set by hand; it may change on its own.\n";
    const std::string iris =
        "The camera's iris cannot be set by hand; its brightness may change on its own.\n";
    const std::string shutter =
        "The camera's shutter cannot be set by hand; its exposure stays as it is.\n";
    struct Case {
        // A mask of CAM_FEATURE_ bits, one for each feature the camera keeps automatic. The
        // messages come in a fixed order, gain, exposure, white balance, brightness, iris, so a
        // mask with exposure and iris prints exactly those two in that order.
        unsigned long automatic;
        // With 0 the shutter's message is printed too, ahead of those for the features.
        int shutterManual;
        std::string printed;
    } cases[] = {
        {0, 1, ""},
        {CAM_FEATURE_GAIN, 1, gain},
        {CAM_FEATURE_EXPOSURE | CAM_FEATURE_IRIS, 1, exposure + iris},
        {CAM_FEATURE_GAIN | CAM_FEATURE_EXPOSURE | CAM_FEATURE_WHITE_BALANCE |
             CAM_FEATURE_BRIGHTNESS | CAM_FEATURE_IRIS,
         1, gain + exposure + balance + brightness + iris},
        {CAM_FEATURE_WHITE_BALANCE, 0, shutter + balance},
        {32 | 64, 1, ""},  // bits this program does not know name nothing
    };
    for (const Case &c : cases) {
        SetUp();
        TearDown();
        FakeCamera().automaticFeatures = c.automatic;
        FakeCamera().controlManual = c.shutterManual;
        std::string printed;
        EXPECT_EQ(Start(&printed), 1);
        EXPECT_EQ(printed, c.printed) << c.automatic;
        const std::vector<std::string> &calls = FakeCameraCalls();
        // An assertion that stops the test, because size() is unsigned and size() - 2 would wrap
        // to a huge index on a shorter list.
        ASSERT_GE(calls.size(), 2u);
        // Counted from the end, since the number of calls before these two depends on whether the
        // shutter could be set.
        EXPECT_EQ(calls[calls.size() - 2], "SetFeaturesManual");
        EXPECT_EQ(calls.back(), "StartImageCapture");
    }
}

TEST_F(StartCameraTest, ACameraThatCannotStartCapturingIsSaidInOneLine)
{
    FakeCamera().startResult = -1;
    std::string printed;
    EXPECT_EQ(Start(&printed), 0);
    EXPECT_EQ(printed, "Error: the camera was found but could not start capturing "
                       "(in use by another program, or no bus bandwidth).\n");
    // All the calls were made, StartImageCapture last, so it is that call's failure that ends the
    // start-up. The frame stores must then be null, as no capture will fill them.
    EXPECT_EQ(FakeCameraCalls(), kSetupSequence);
    EXPECT_EQ(FrameImage, nullptr);
    EXPECT_EQ(DisplayBuffer, nullptr);
}

TEST_F(StartCameraTest, FailsWhenNoFrameImageCanBeMade)
{
    FakeCamera().width = 0;   // a camera that published no size
    std::string printed;
    // The width of 0 leaves no image to create, and start-up must report failure with both stores
    // null rather than go on with only one of them.
    EXPECT_EQ(Start(&printed), 0);
    EXPECT_EQ(FrameImage, nullptr);
    EXPECT_EQ(DisplayBuffer, nullptr);
}

}  // namespace
