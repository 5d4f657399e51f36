// A capture descriptor that wakes with no frame due (a bus-reset event on a
// 1394 bus; here a later transfer finishing first) is not a camera that
// stopped: the grab waits on for the frame. Its own program, since the
// emulator reads its fault switch once per process.
#include "platform/camera_driver/1394Camera.h"

#include "tests/iidc_emulator/emulator_test_support.h"
#include "tests/support/program_startup.h"

#include <time.h>

namespace {

class WakeupWithoutAFrame : public EmulatorTest {};

long long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

TEST_F(WakeupWithoutAFrame, EveryGrabStillTakesAFrameWithinItsBound) {
    setenv("LUMICOR_SIM_FAULT", "wakeup:0.4", 1);
    C1394Camera cam;
    ASSERT_NO_FATAL_FAILURE(StartLikeTheProgram(cam));
    // Grabs as the live view and the recording make them: the oldest frame,
    // within the camera's own bound, for a second past the wake-up.
    std::vector<int> results;
    long long start = NowMs();
    while (NowMs() - start < 1400) results.push_back(cam.PollImage(-1));
    std::vector<std::string> log = Log();
    EXPECT_GE(Find(log, "wakeup"), 0) << "the fault was not played";
    EXPECT_GT(results.size(), 30u);
    for (size_t i = 0; i < results.size(); i++) EXPECT_EQ(0, results[i]) << "grab " << i;
    unsetenv("LUMICOR_SIM_FAULT");
}

}  // namespace
