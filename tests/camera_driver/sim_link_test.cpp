// The simulated camera over a lossy link: lost frames never come, damaged
// ones are dropped by the grab, and the grab says when only damaged came.
// (No window: a whole frame is black but for the 8 x 8 mark in its bottom
// strip; a damaged one arrives with its lower half missing.)
#include "platform/camera_driver/1394Camera.h"
#include "tests/support/program_startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

class SimLink : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LUMICOR_CAMERA", "sim", 1);
        unsetenv("LUMICOR_SIM_UNPACED");
        setenv("LUMICOR_SIM_JITTER_MS", "0", 1);
        // Exact pixels: a whole frame is told from a cut one by them.
        setenv("LUMICOR_SIM_IDEAL", "1", 1);
    }
    void TearDown() override {
        unsetenv("LUMICOR_SIM_FRAMES_LOST");
        unsetenv("LUMICOR_SIM_FRAMES_DAMAGED");
        unsetenv("LUMICOR_SIM_JITTER_MS");
        unsetenv("LUMICOR_SIM_IDEAL");
    }
    void Rates(const char *lost, const char *damaged) {
        setenv("LUMICOR_SIM_FRAMES_LOST", lost, 1);
        setenv("LUMICOR_SIM_FRAMES_DAMAGED", damaged, 1);
    }
};

// Black everywhere but a whole 8 x 8 white mark.
bool Whole(const std::vector<unsigned char> &f, int w, int h) {
    int mark = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char *p = &f[((size_t)y * w + x) * 3];
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) mark++;
            else if (p[0] | p[1] | p[2]) return false;
        }
    return mark == 64;
}

TEST_F(SimLink, DeliversOnlyWholeFramesAndTheGapsShow) {
    Rates("100", "300");
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    std::vector<unsigned char> rgb((size_t)cam.width * cam.height * 3);
    long long last = 0;
    int gaps = 0;
    for (int i = 0; i < 60; i++) {
        ASSERT_EQ(0, cam.CaptureImage()) << "grab " << i;
        std::fill(rgb.begin(), rgb.end(), 0x33);
        cam.getRGB(rgb.data());
        ASSERT_TRUE(Whole(rgb, cam.width, cam.height)) << "grab " << i;
        long long stamp = cam.FrameTimestamp();
        // 30 frames/s: a frame that went missing leaves two periods or more.
        if (last && stamp - last > 50000) gaps++;
        last = stamp;
    }
    // Four in ten frames fail; sixty grabs in a row without one would be
    // a clean link.
    EXPECT_GE(gaps, 5);
}

TEST_F(SimLink, ShortWaitsReportTheDamagedOnesAndHandOutOnlyWholeOnes) {
    Rates("0", "300");
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    std::vector<unsigned char> rgb((size_t)cam.width * cam.height * 3);
    int got = 0, bad = 0, none = 0;
    // 20 ms is less than a frame period: a wait that sees a damaged frame
    // cannot also see the next one.
    for (int i = 0; i < 150; i++) {
        int r = cam.PollImage(20);
        if (r == 0) {
            got++;
            cam.getRGB(rgb.data());
            ASSERT_TRUE(Whole(rgb, cam.width, cam.height)) << "poll " << i;
        } else if (r == CAM_BAD_FRAMES) {
            bad++;
        } else {
            ASSERT_EQ(CAM_NO_FRAME, r) << "poll " << i;
            none++;
        }
    }
    EXPECT_GE(bad, 5);
    EXPECT_GE(got, 3 * bad / 2);
    EXPECT_GT(none, 0);
}

TEST_F(SimLink, AGrabThatSeesOnlyDamagedFramesSaysSo) {
    const struct {
        const char *lost, *damaged;
        int want;
    } cases[] = {{"0", "1000", CAM_BAD_FRAMES}, {"1000", "0", CAM_NO_FRAME}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "lost " << c.lost << " damaged " << c.damaged);
        Rates(c.lost, c.damaged);
        C1394Camera cam;
        ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
        std::vector<unsigned char> rgb((size_t)cam.width * cam.height * 3, 0x33);
        EXPECT_EQ(c.want, cam.CaptureImage());
        EXPECT_EQ(c.want, cam.PollImage(200));
        // Damaged frames queued while nobody looked: the newest-frame grab
        // drops them all and says so too.
        usleep(150 * 1000);
        EXPECT_EQ(c.want, cam.CaptureNewestImage());
        // Nothing was ever taken: the frame read is black, not a torn one.
        cam.getRGB(rgb.data());
        EXPECT_EQ(std::vector<unsigned char>(rgb.size(), 0), rgb);
    }
}

}  // namespace
