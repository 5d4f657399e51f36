// A recording's bound on a slow camera, on a rig of the test's own in
// virtual time (record/feed/feed.h): frames a period apart, a grab of the
// camera's own bound waiting ten periods, pixels that show the half on
// screen when the frame was stamped. The capture ends by its bound however
// far the camera's next frame or its grab bound lie beyond it, and says
// it ran out of time.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "camera/camera.h"
#include "platform/camera_driver/1394Camera.h"
#include "record/burst.h"
#include "record/feed/feed.h"
#include "record/kept.h"
#include "tests/support/capture_stdout.h"

namespace {

const int W = 64, H = 48;

struct SlowRig {
    long long periodUs;
    long long now = 0;
    long long taken = -1;
    long long nextFrame;
    int half = 0;           // on screen
    int takenHalf = 0;      // what the frame taken shows
};

SlowRig *RigOf(void *context) { return (SlowRig *)context; }

long long Now(void *context) { return RigOf(context)->now; }

int Grab(void *context, int timeoutMs)
{
    SlowRig *r = RigOf(context);
    long long wait = timeoutMs < 0 ? 10 * r->periodUs : timeoutMs * 1000LL;
    if (r->nextFrame > r->now + wait) {
        r->now += wait;
        return CAM_NO_FRAME;
    }
    if (r->nextFrame > r->now)
        r->now = r->nextFrame;
    r->taken = r->nextFrame;
    r->takenHalf = r->half;
    r->nextFrame += r->periodUs;
    return 0;
}

long long Stamp(void *context) { return RigOf(context)->taken; }

void Pixels(void *context, unsigned char *rgb)
{
    // Each half its own picture: the left and right halves of the frame
    // swap grey levels.
    int half = RigOf(context)->takenHalf;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            memset(rgb + ((size_t)y * W + x) * 3, (x < W / 2) == (half == 0) ? 200 : 40, 3);
}

void Show(void *context, int half) { RigOf(context)->half = half; }

void SleepUntil(void *context, long long until)
{
    if (RigOf(context)->now < until)
        RigOf(context)->now = until;
}

int Gone(void *) { return 0; }

TEST(CaptureBound, ASlowCameraEndsTheCaptureByItsBound)
{
    // 0.026 frames/s: a frame every 38 s and a grab bound of 385 s against
    // a recording's 120; 0.4: a bound of 25 s; 1.875: 5.3 s, and 60 frames
    // that could come within the bound.
    const double rates[] = {0.026, 0.4, 1.875};
    for (double fps : rates) {
        SCOPED_TRACE(fps);
        SlowRig rig;
        rig.periodUs = (long long)(1e6 / fps);
        rig.nextFrame = rig.periodUs / 3;
        Feed feed = {&rig, W, H, fps, Now, Grab, Stamp, Pixels, Show, SleepUntil, Gone, NULL,
                     (int)(10 * rig.periodUs / 1000)};
        FeedUse(&feed);
        Kept kept;
        KeptForget(&kept);
        std::vector<unsigned char> store((size_t)BURST_FRAMES * W * H * 3);
        BurstTiming timing;
        BurstResult result;
        StdoutCapture capture;
        int whole = CaptureBurst(&kept, BurstPattern{0, 1}, store.data(), (size_t)W * H * 3,
                                 &timing, &result);
        capture.Finish();
        FeedUse(NULL);

        // Waits are counted in whole milliseconds.
        long long bound = RecordingBoundUs(fps);
        EXPECT_LE(rig.now - timing.startUs, bound + 1000) << "the capture ran past its bound by "
                                                   << (rig.now - timing.startUs - bound) / 1e6
                                                   << " s";
        if (fps < 1) {
            EXPECT_EQ(whole, 0);
            EXPECT_EQ(result.outOfTime, 1);
            EXPECT_EQ(result.boundSeconds, RECORDING_BOUND_MAX_S);
            // It waited for the frames up to the bound: no sooner than one
            // period before it.
            EXPECT_GE(rig.now - timing.startUs, bound - rig.periodUs);
        }
    }
}

}  // namespace
