// The emulated camera over a lossy link, beneath the real libdc1394: what
// libdc1394 itself makes of lost and short frames, and what our dc1394
// backend hands on. No display: each frame is black but for the model's
// mark, which steps 8 pixels a frame along the bottom rows, so the mark
// counts the frames sent, and a short transfer leaves the bottom rows (and
// the mark) of whatever frame the buffer held before.
#include "platform/camera_driver/1394Camera.h"

#include "tests/iidc_emulator/emulator_test_support.h"
#include "tests/support/program_startup.h"

#include <dc1394/dc1394.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class LossyLink : public EmulatorTest {
protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        setenv("LUMICOR_SIM_JITTER_MS", "0", 1);
    }
    void TearDown() override {
        unsetenv("LUMICOR_SIM_FRAMES_LOST");
        unsetenv("LUMICOR_SIM_FRAMES_DAMAGED");
        unsetenv("LUMICOR_SIM_JITTER_MS");
        EmulatorTest::TearDown();
    }
    void Rates(const char *lost, const char *damaged) {
        setenv("LUMICOR_SIM_FRAMES_LOST", lost, 1);
        setenv("LUMICOR_SIM_FRAMES_DAMAGED", damaged, 1);
    }
};

const int kWidth = 320, kHeight = 240, kPlaces = kWidth / 8;
const double kPeriodUs = 1e6 / 30;

// Frames sent from one mark position to the next (mod the mark's cycle).
int Steps(int fromX, int toX) { return ((toX - fromX) / 8 % kPlaces + kPlaces) % kPlaces; }

int UyvyMarkX(const dc1394video_frame_t *f) {
    const uint8_t *row = f->image + (size_t)(kHeight - 1) * kWidth * 2;
    for (int x = 0; x < kWidth; x++)
        if (row[2 * x + 1] > 240) return x;
    return -1;
}

int RgbMarkX(const std::vector<unsigned char> &rgb) {
    const unsigned char *row = &rgb[(size_t)(kHeight - 1) * kWidth * 3];
    for (int x = 0; x < kWidth; x++)
        if (row[3 * x] > 240 && row[3 * x + 1] > 240 && row[3 * x + 2] > 240) return x;
    return -1;
}

// libdc1394 flags a short transfer corrupt, and a lost frame is simply
// never there: the marks of the frames that come skip it. Its frames_behind
// counts frames waiting in the ring behind the one dequeued, not frames
// lost: it stays within the ring's four however many the link drops.
TEST_F(LossyLink, Libdc1394FlagsShortFramesAndNeverCountsLostOnes) {
    Rates("100", "300");
    dc1394_t *bus = dc1394_new();
    ASSERT_NE(nullptr, bus);
    dc1394camera_list_t *list = nullptr;
    ASSERT_EQ(DC1394_SUCCESS, dc1394_camera_enumerate(bus, &list));
    ASSERT_EQ(1u, list->num);
    dc1394camera_t *cam = dc1394_camera_new(bus, list->ids[0].guid);
    ASSERT_NE(nullptr, cam);
    ASSERT_EQ(DC1394_SUCCESS, dc1394_video_set_mode(cam, DC1394_VIDEO_MODE_320x240_YUV422));
    ASSERT_EQ(DC1394_SUCCESS, dc1394_video_set_framerate(cam, DC1394_FRAMERATE_30));
    ASSERT_EQ(DC1394_SUCCESS, dc1394_capture_setup(cam, 4, DC1394_CAPTURE_FLAGS_DEFAULT));
    ASSERT_EQ(DC1394_SUCCESS, dc1394_video_set_transmission(cam, DC1394_ON));

    const int n = 90;
    int corrupt = 0, corruptSince = 0, lost = 0, lastX = -1;
    uint64_t lastStamp = 0;
    std::vector<double> perStep;  // stamp gap over mark steps, in periods
    for (int i = 0; i < n; i++) {
        dc1394video_frame_t *f = nullptr;
        ASSERT_EQ(DC1394_SUCCESS, dc1394_capture_dequeue(cam, DC1394_CAPTURE_POLICY_WAIT, &f));
        ASSERT_NE(nullptr, f);
        EXPECT_LE(f->frames_behind, 3u) << "frame " << i;
        if (dc1394_capture_is_frame_corrupt(cam, f)) {
            corrupt++;
            corruptSince++;
        } else {
            int x = UyvyMarkX(f);
            ASSERT_GE(x, 0) << "frame " << i;
            if (lastX >= 0) {
                // Frames sent between two whole ones: more than the
                // corrupt ones between them means some never came.
                int steps = Steps(lastX, x);
                if (steps > 0) perStep.push_back((f->timestamp - lastStamp) / kPeriodUs / steps);
                lost += steps - 1 - corruptSince;
            }
            corruptSince = 0;
            lastX = x;
            lastStamp = f->timestamp;
        }
        ASSERT_EQ(DC1394_SUCCESS, dc1394_capture_enqueue(cam, f));
    }
    // The mark and the clock agree on how many frames were sent between two
    // whole ones: a period of stamps per step. The host stamps a frame when
    // it gets it, so a starved moment (valgrind, a loaded machine) makes
    // one gap long and the next short; the median holds.
    ASSERT_FALSE(perStep.empty());
    std::sort(perStep.begin(), perStep.end());
    EXPECT_NEAR(1.0, perStep[perStep.size() / 2], 0.1);
    // Of the frames that came, 3 in 7 should be corrupt (300 of the 900
    // per thousand not lost); a wide margin keeps this about the flag.
    EXPECT_GT(corrupt, n * 3 / 7 / 2);
    EXPECT_LT(corrupt, n * 3 / 7 * 2);
    // One in ten sent is lost: about ten over the run.
    EXPECT_GE(lost, 3);
    EXPECT_LE(lost, 30);
    dc1394_video_set_transmission(cam, DC1394_OFF);
    dc1394_capture_stop(cam);
    dc1394_camera_free(cam);
    dc1394_camera_free_list(list);
    dc1394_free(bus);
}

// Our backend: only whole frames reach the program (a torn one would show
// an older frame's mark, out of step with its stamp), and a wait that saw
// only damaged frames says so.
TEST_F(LossyLink, BackendHandsOnWholeFramesOnlyAndSaysWhenAllWereDamaged) {
    Rates("100", "300");
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    std::vector<unsigned char> rgb((size_t)kWidth * kHeight * 3);
    int lastX = -1, skipped = 0;
    long long lastStamp = 0;
    for (int i = 0; i < 60; i++) {
        ASSERT_EQ(0, cam.CaptureImage()) << "grab " << i;
        cam.getRGB(rgb.data());
        int x = RgbMarkX(rgb);
        ASSERT_GE(x, 0) << "grab " << i;
        long long stamp = cam.FrameTimestamp();
        if (lastX >= 0) {
            int steps = Steps(lastX, x);
            EXPECT_EQ(steps, (int)std::lround((stamp - lastStamp) / kPeriodUs)) << "grab " << i;
            skipped += steps - 1;
        }
        lastX = x;
        lastStamp = stamp;
    }
    // About four in ten frames never reached the program.
    EXPECT_GE(skipped, 10);
}

TEST_F(LossyLink, AWaitThatSawOnlyDamagedFramesSaysSo) {
    const struct {
        const char *lost, *damaged;
        int want;
    } cases[] = {{"0", "1000", CAM_BAD_FRAMES}, {"1000", "0", CAM_NO_FRAME}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "lost " << c.lost << " damaged " << c.damaged);
        Rates(c.lost, c.damaged);
        C1394Camera cam;
        ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
        EXPECT_EQ(c.want, cam.CaptureImage());
        EXPECT_EQ(c.want, cam.PollImage(200));
        EXPECT_EQ(c.want, cam.CaptureNewestImage());
    }
}

// At 30 % damaged, waits shorter than a frame period: the ones that saw a
// damaged frame say so, the others got a whole frame or nothing.
TEST_F(LossyLink, ShortWaitsTellDamagedFromNothing) {
    Rates("0", "300");
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    int got = 0, bad = 0, none = 0;
    for (int i = 0; i < 150; i++) {
        int r = cam.PollImage(20);
        if (r == 0) got++;
        else if (r == CAM_BAD_FRAMES) bad++;
        else {
            ASSERT_EQ(CAM_NO_FRAME, r) << "poll " << i;
            none++;
        }
    }
    EXPECT_GE(bad, 5);
    EXPECT_GE(got, 3 * bad / 2);
    EXPECT_GT(none, 0);
}

}  // namespace
