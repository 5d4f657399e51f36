// A capture descriptor that wakes with no frame due (a bus-reset event on a
// 1394 bus; here a later transfer finishing first) is not a camera that
// stopped: the grab waits on for the frame. Its own program, since the
// emulator reads its fault switch once per process.
#include "platform/camera_driver/1394Camera.h"

#include "tests/iidc_emulator/emulator_test_support.h"
#include "tests/support/program_startup.h"


namespace {
class WakeupWithoutAFrame : public EmulatorTest {};

TEST_F(WakeupWithoutAFrame, EveryGrabStillTakesAFrameWithinItsBound) {
    setenv("LUMICOR_SIM_FAULT", "wakeup:0.4", 1);
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    // Grabs as the live view and the recording make them: the oldest frame,
    // within the camera's own bound, through the wake-up (at 0.4 s, frame
    // 12 or so) and 30 frames past it. Counted in frames, so a slow machine
    // only takes longer.
    std::vector<int> results;
    for (int i = 0; i < 42 && Find(Log(), "wakeup") < 0; i++) results.push_back(cam.PollImage(-1));
    ASSERT_GE(Find(Log(), "wakeup"), 0) << "the fault was not played";
    for (int i = 0; i < 30; i++) results.push_back(cam.PollImage(-1));
    for (size_t i = 0; i < results.size(); i++) EXPECT_EQ(0, results[i]) << "grab " << i;
    unsetenv("LUMICOR_SIM_FAULT");
}

}  // namespace
