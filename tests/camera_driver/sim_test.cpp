// The simulated camera without a window: set-up, frame size, the mark, and
// the frame clock. (With no current GL context it sees a black window.)
#include "platform/camera_driver/1394Camera.h"
#include "tests/camera_driver/fd_capture.h"
#include "tests/support/program_startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

class SimCamera : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LUMICOR_CAMERA", "sim", 1);
        unsetenv("LUMICOR_SIM_UNPACED");
        unsetenv("LUMICOR_SIM_IDEAL");
        unsetenv("LUMICOR_SIM_FPS");
    }
    void TearDown() override { unsetenv("LUMICOR_SIM_FPS"); }
};

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

std::vector<unsigned char> Grab(C1394Camera &cam) {
    std::vector<unsigned char> rgb((size_t)cam.width * cam.height * 3, 0x33);
    EXPECT_EQ(0, cam.CaptureImage());
    cam.getRGB(rgb.data());
    return rgb;
}

bool IsMarkPixel(const std::vector<unsigned char> &f, int w, int x, int y) {
    const unsigned char *p = &f[((size_t)y * w + x) * 3];
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

TEST_F(SimCamera, PublishesTheModesFrameSizeOnlyOnceCapturing) {
    C1394Camera cam;
    ASSERT_EQ(0, cam.CheckLink());
    EXPECT_EQ(0, cam.width);
    EXPECT_EQ(0, cam.height);
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    EXPECT_EQ(320, cam.width);
    EXPECT_EQ(240, cam.height);
}

TEST_F(SimCamera, OtherFormat0ModesGiveTheirSizes) {
    struct Case {
        unsigned long mode;
        int w, h;
    } cases[] = {{0, 160, 120}, {1, 320, 240}, {3, 640, 480}, {6, 640, 480}};
    for (const Case &c : cases) {
        C1394Camera cam;
        ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam, c.mode));
        EXPECT_EQ(c.w, cam.width) << "mode " << c.mode;
        EXPECT_EQ(c.h, cam.height) << "mode " << c.mode;
    }
}

TEST_F(SimCamera, RefusesCodesOutsideFormat0) {
    C1394Camera cam;
    ASSERT_EQ(0, cam.CheckLink());
    EXPECT_NE(0, cam.SetVideoFormat(1));
    EXPECT_NE(0, cam.SetVideoMode(7));
    EXPECT_NE(0, cam.SetVideoFrameRate(8));
    EXPECT_EQ(0, cam.StartImageCapture());
    // The refused codes left the defaults in place.
    EXPECT_EQ(320, cam.width);
    EXPECT_EQ(240, cam.height);
}

TEST_F(SimCamera, WithoutAWindowFramesAreBlackButForTheMovingMark) {
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    const int w = cam.width, h = cam.height;
    std::vector<unsigned char> a = Grab(cam), b = Grab(cam);
    ASSERT_NE(a, b) << "consecutive frames must differ";
    int markA = 0, markB = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            bool inA = IsMarkPixel(a, w, x, y), inB = IsMarkPixel(b, w, x, y);
            markA += inA;
            markB += inB;
            // Everything that is not the mark is a black window as the
            // sensor sees it (its black level and the room's light: about
            // 20 at gain 1, under 60 at the top of its automatic gain),
            // and the mark keeps to the bottom strip, clear of the
            // frame's middle.
            for (auto *f : {&a, &b}) {
                const unsigned char *p = &(*f)[((size_t)y * w + x) * 3];
                if (!IsMarkPixel(*f, w, x, y))
                    ASSERT_LT(std::max(p[0], std::max(p[1], p[2])), 64) << x << "," << y;
                else
                    ASSERT_GE(y, h - 8);
            }
        }
    }
    EXPECT_EQ(64, markA);
    EXPECT_EQ(64, markB);
}

// Where the mark's left edge is in a frame with nothing else in it.
int MarkX(const std::vector<unsigned char> &f, int w, int h) {
    for (int x = 0; x < w; x++)
        if (IsMarkPixel(f, w, x, h - 1)) return x;
    return -1;
}

TEST_F(SimCamera, MarkDoesNotComeBackWithinASecondOfFrames) {
    // Someone who looks at the live view once a second must see it change,
    // so over 31 frames (a second at 30 frames/s, and one more) the mark is
    // in a different place every time.
    setenv("LUMICOR_SIM_UNPACED", "1", 1);
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    std::vector<int> seen;
    for (int i = 0; i < 31; i++) {
        int x = MarkX(Grab(cam), cam.width, cam.height);
        ASSERT_GE(x, 0) << "frame " << i;
        for (int earlier : seen) ASSERT_NE(earlier, x) << "frame " << i;
        seen.push_back(x);
    }
}

TEST_F(SimCamera, PacedGrabsFollowTheRateCode) {
    // A lower bound on behaviour: N paced grabs cannot come faster than the
    // camera's frames, (N - 1) periods apart at least.
    struct Case {
        unsigned long rate;
        double fps;
    } cases[] = {{3, 15}, {4, 30}, {5, 60}};
    const int n = 8;
    setenv("LUMICOR_SIM_JITTER_MS", "0", 1);  // frames exactly a period apart
    for (const Case &c : cases) {
        C1394Camera cam;
        ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam, 1, c.rate));
        std::vector<unsigned char> rgb((size_t)cam.width * cam.height * 3);
        double start = Now();
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(0, cam.CaptureImage());
            cam.getRGB(rgb.data());
        }
        double span = Now() - start;
        EXPECT_GE(span, (n - 1) / c.fps) << "rate code " << c.rate;
    }
    unsetenv("LUMICOR_SIM_JITTER_MS");
}

TEST_F(SimCamera, ANominalRateOfItsOwnIsReportedAndSaidAsTheModeLine) {
    const std::string noMode =
        "The camera has no 320 x 240 YUV 4:2:2 mode at 30 frames/s; it runs at 320 x 240 "
        "YUV 4:2:2, ";
    struct Case {
        const char *env;
        unsigned long rate;
        double fps;
        std::string said;
    } cases[] = {
        {"3.75", 4, 3.75, noMode + "3.75 frames/s.\n"},
        {"1.875", 4, 1.875, noMode + "1.875 frames/s.\n"},
        {"30.075", 4, 30.075, noMode + "30.075 frames/s.\n"},
        {"30", 4, 30, ""},          // what the program asks for: nothing to say
        {"15", 3, 15, ""},          // the rate code asked for 15
        {"", 4, 30, ""},            // unset: the rate code's
        {"0", 4, 30, ""},           // nonsense and rates no camera has are ignored
        {"fast", 4, 30, ""},
        {"500", 4, 30, ""},
    };
    for (const Case &c : cases) {
        setenv("LUMICOR_SIM_FPS", c.env, 1);
        C1394Camera cam;
        FdCapture out(1);
        ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam, 1, c.rate));
        EXPECT_EQ(c.said, out.Finish()) << c.env;
        EXPECT_DOUBLE_EQ(c.fps, cam.FramesPerSecond()) << c.env;
    }
}

TEST_F(SimCamera, PacedGrabsFollowTheNominalRateOfItsOwn) {
    // Three grabs span at least two periods of 3.75 frames/s, and each
    // waits out a whole period without giving up (a grab waits ten).
    setenv("LUMICOR_SIM_FPS", "3.75", 1);
    setenv("LUMICOR_SIM_JITTER_MS", "0", 1);
    C1394Camera cam;
    FdCapture out(1);  // the mode line
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    out.Finish();
    std::vector<unsigned char> rgb((size_t)cam.width * cam.height * 3);
    double start = Now();
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(0, cam.CaptureImage()) << i;
        cam.getRGB(rgb.data());
    }
    EXPECT_GE(Now() - start, 2 / 3.75);
    unsetenv("LUMICOR_SIM_JITTER_MS");
}

TEST_F(SimCamera, UnpacedSwitchMakesEachFrameWhenItIsAskedFor) {
    // Paced, a grab after a pause takes the oldest frame of the queue, made
    // before the grab was asked for; unpaced, every frame is made during its
    // grab, whatever came before. Told by the frames' own stamps, not by how
    // long the grabs took.
    for (bool unpaced : {false, true}) {
        if (unpaced)
            setenv("LUMICOR_SIM_UNPACED", "1", 1);
        else
            unsetenv("LUMICOR_SIM_UNPACED");
        C1394Camera cam;
        ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
        int madeDuring = 0;
        for (int i = 0; i < 5; i++) {
            usleep(150000);  // several frame periods: a paced camera queues frames meanwhile
            long long before = cam.TimestampNow();
            ASSERT_EQ(0, cam.CaptureImage());
            long long after = cam.TimestampNow();
            long long stamp = cam.FrameTimestamp();
            madeDuring += stamp >= before && stamp <= after;
        }
        EXPECT_EQ(madeDuring, unpaced ? 5 : 0) << (unpaced ? "unpaced" : "paced");
    }
    unsetenv("LUMICOR_SIM_UNPACED");
}

TEST_F(SimCamera, GetRgbBeforeCaptureStartsLeavesTheBufferAlone) {
    C1394Camera cam;
    ASSERT_EQ(0, cam.CheckLink());
    unsigned char guard[3] = {7, 8, 9};
    EXPECT_NE(0, cam.CaptureImage());
    cam.getRGB(guard);
    EXPECT_EQ(7, guard[0]);
    EXPECT_EQ(9, guard[2]);
}

// Mean of the frame above the mark's strip.
double MeanAboveMark(const std::vector<unsigned char> &f, int w, int h) {
    double sum = 0;
    for (size_t i = 0; i < (size_t)w * (h - 8) * 3; i++) sum += f[i];
    return sum / ((double)w * (h - 8) * 3);
}

// The sim powers up with automatic gain, as cameras do: looking at a black
// window (about 20 at gain 1) it raises the gain frame by frame toward the
// top of its range (about 56 at gain 4). Taking its features out of
// automatic holds the gain where it got to, short of the top.
TEST_F(SimCamera, AutoGainClimbsUntilTheFeaturesGoManual) {
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    const int w = cam.width, h = cam.height;
    double first = MeanAboveMark(Grab(cam), w, h);
    EXPECT_LT(first, 40);
    EXPECT_EQ(0u, cam.SetFeaturesManual());
    // Frames already rendered before the switch may still be queued.
    for (int i = 0; i < 3; i++) Grab(cam);
    double held = MeanAboveMark(Grab(cam), w, h);
    EXPECT_LT(held, 48) << "still climbing after the switch";
    for (int i = 0; i < 6; i++) EXPECT_NEAR(held, MeanAboveMark(Grab(cam), w, h), 0.5) << i;

    // Left in automatic, the same camera climbs to the top.
    C1394Camera other;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(other));
    double top = 0;
    for (int i = 0; i < 10; i++) top = MeanAboveMark(Grab(other), w, h);
    EXPECT_NEAR(56, top, 4);
}

}  // namespace
