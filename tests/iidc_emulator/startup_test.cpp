// The program's start-up, through C1394Camera, our dc1394 backend and the
// real libdc1394, on the emulated USB camera: what reaches the camera's
// registers, the frames that come back, and what the destructor leaves.
#include "platform/camera_driver/1394Camera.h"

#include "tests/iidc_emulator/emulator_test_support.h"
#include "tests/support/program_startup.h"

#include <vector>

namespace {

class EmulatedStartUp : public EmulatorTest {};

TEST_F(EmulatedStartUp, ConfiguresTheCameraStreamsAt30FpsAndStopsOnDestruction) {
    size_t linesWhileRunning;
    {
        C1394Camera cam;
        ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
        EXPECT_EQ(320, cam.width);
        EXPECT_EQ(240, cam.height);

        std::vector<std::string> log = Log();
        EXPECT_GE(Find(log, "write 0x608 0x00000000"), 0) << "format 0";
        EXPECT_GE(Find(log, "write 0x604 0x20000000"), 0) << "mode 1";
        EXPECT_GE(Find(log, "write 0x600 0x80000000"), 0) << "rate code 4";
        // The shutter: present, on, manual (A_M clear), value 500.
        int shutter = Find(log, "write 0x81c 0x820001f4");
        EXPECT_GE(shutter, 0);
        int claim = Find(log, "claim 0");
        int isoOn = Find(log, "write 0x614 0x80000000");
        EXPECT_GT(claim, shutter);
        EXPECT_GT(isoOn, claim) << "transmission starts once the transfers wait";

        // Frames come one frame period apart, in order. The first two carry
        // one-off costs (code paths run for the first time, which valgrind
        // makes long) and are left out.
        std::vector<long long> stamps;
        for (int i = 0; i < 32; i++) {
            ASSERT_EQ(0, cam.CaptureImage()) << "frame " << i;
            if (i >= 2) stamps.push_back(cam.FrameTimestamp());
        }
        for (size_t i = 1; i < stamps.size(); i++) EXPECT_GT(stamps[i], stamps[i - 1]) << "frame " << i;
        EXPECT_NEAR(1000.0 / 30.0, MedianGapMs(stamps), 1.5);
        linesWhileRunning = Log().size();
    }
    std::vector<std::string> log = Log();
    int isoOff = Find(log, "write 0x614 0x00000000", linesWhileRunning);
    int release = Find(log, "release 0", linesWhileRunning);
    EXPECT_GE(isoOff, 0);
    EXPECT_GT(release, isoOff);
    int closes = 0;
    for (size_t i = linesWhileRunning; i < log.size(); i++) closes += log[i] == "close";
    EXPECT_EQ(2, closes) << "the capture thread's handle and the camera's";
}

}  // namespace
