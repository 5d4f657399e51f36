// The capture on slow and starving cameras, on a rig of the test's own in
// virtual time (record/feed/feed.h): frames on a grid a period apart, of
// which one in `every` reaches the host, a grab of the camera's own bound
// waiting ten periods, and pixels that show the half on screen when the
// frame was stamped (or, behind a lens cap, nothing).
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "camera/camera.h"
#include "platform/camera_driver/1394Camera.h"
#include "record/burst.h"
#include "record/feed/feed.h"
#include "record/half_references.h"
#include "record/kept.h"
#include "tests/support/capture_stdout.h"

namespace {

const int W = 64, H = 48;
const std::string kUnchecked = "frames are taken after a fixed wait, unchecked.\n";
const std::string kCannotTell = "The camera cannot tell the two pattern halves apart (a lens "
                                "cap, or looking elsewhere?); " + kUnchecked;
const std::string kNotArriving = "Most of the camera's frames are not arriving (a busy or faulty "
                                 "link?); the pattern halves cannot be checked, and " + kUnchecked;

struct SlowRig {
    long long periodUs;
    int every = 1;          // one frame in this many reaches the host
    bool capped = false;    // the lens cap on: every frame black
    long long now = 0;
    long long taken = -1;
    long long nextFrame;
    int half = -1;          // on screen; -1 the live view before the first
    int takenHalf = -1;     // what the frame taken shows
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
    r->nextFrame += r->periodUs * r->every;
    return 0;
}

long long Stamp(void *context) { return RigOf(context)->taken; }

// Each half its own picture (the frame's left and right halves swap grey
// levels), the live view a third; a little of each frame's own noise.
void Pixels(void *context, unsigned char *rgb)
{
    SlowRig *r = RigOf(context);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int level = r->takenHalf < 0 ? 120 : (x < W / 2) == (r->takenHalf == 0) ? 200 : 40;
            if (r->capped)
                level = 0;
            level += (int)((r->taken / r->periodUs + x * 7 + y * 13) % 3);
            memset(rgb + ((size_t)y * W + x) * 3, level, 3);
        }
}

void Show(void *context, int half) { RigOf(context)->half = half; }

void SleepUntil(void *context, long long until)
{
    if (RigOf(context)->now < until)
        RigOf(context)->now = until;
}

int Gone(void *) { return 0; }

struct Outcome {
    int whole;
    BurstTiming timing;
    BurstResult result;
    std::string printed;
};

void Capture(SlowRig *rig, double fps, Outcome *out)
{
    rig->nextFrame = rig->periodUs / 3;
    Feed feed = {rig, W, H, fps, Now, Grab, Stamp, Pixels, Show, SleepUntil, Gone, NULL,
                 (int)(10 * rig->periodUs / 1000), 0, 0};
    FeedUse(&feed);
    Kept kept;
    KeptForget(&kept);
    std::vector<unsigned char> store((size_t)BURST_FRAMES * W * H * 3);
    StdoutCapture capture;
    out->whole = CaptureBurst(&kept, BurstPattern{0, 1}, store.data(), (size_t)W * H * 3,
                              &out->timing, &out->result);
    out->printed = capture.Finish();
    FeedUse(NULL);
}

// The capture ends by its bound however far the camera's next frame or its
// grab bound lie beyond it, and says it ran out of time.
TEST(SlowCapture, ASlowCameraEndsTheCaptureByItsBound)
{
    // 0.026 frames/s: a frame every 38 s and a grab bound of 385 s against
    // a recording's 120; 0.4: a bound of 25 s; 1.875: 5.3 s, and 60 frames
    // that could come within the bound.
    const double rates[] = {0.026, 0.4, 1.875};
    for (double fps : rates) {
        SCOPED_TRACE(fps);
        SlowRig rig;
        rig.periodUs = (long long)(1e6 / fps);
        Outcome o;
        Capture(&rig, fps, &o);
        // Waits are counted in whole milliseconds.
        long long bound = RecordingBoundUs(fps);
        EXPECT_LE(rig.now - o.timing.startUs, bound + 1000)
            << "the capture ran past its bound by "
            << (rig.now - o.timing.startUs - bound) / 1e6 << " s";
        if (fps < 1) {
            EXPECT_EQ(o.whole, 0);
            EXPECT_EQ(o.result.outOfTime, 1);
            EXPECT_EQ(o.result.boundSeconds, RECORDING_BOUND_MAX_S);
            // It waited for the frames up to the bound: no sooner than one
            // period before it.
            EXPECT_GE(rig.now - o.timing.startUs, bound - rig.periodUs);
        }
    }
}

// A 30 frames/s camera of which one frame in 25 reaches the host never shows
// a half settle: that is said as frames not arriving. The same camera with
// its lens cap on sends them all, alike: that is the lens cap.
TEST(SlowCapture, AStarvingLinkIsNotALensCap)
{
    const struct {
        const char *label;
        int every;
        bool capped;
        const std::string *said;
    } cases[] = {
        {"one frame in 25", 25, false, &kNotArriving},
        {"lens cap", 1, true, &kCannotTell},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        SlowRig rig;
        rig.periodUs = 33333;
        rig.every = c.every;
        rig.capped = c.capped;
        Outcome o;
        Capture(&rig, 30, &o);
        EXPECT_EQ(o.printed, *c.said);
    }
}

TEST(SlowCapture, FramesTooFewToSettleAgainstTheCamerasRate)
{
    const struct {
        int seen;
        long long spanUs;
        double fps;
        int tooFew;
    } cases[] = {
        {45, 1500000, 30, 0},   // every frame came
        {23, 1500000, 30, 0},   // half of them and more: a lossy link
        {22, 1500000, 30, 1},   // fewer than half
        {3, 1500000, 30, 1},    // one in fifteen
        {0, 1500000, 30, 1},
        {3, 1500000, 1.875, 0}, // a slow camera that sent every frame it has
        {1, 1500000, 1.875, 1},
        {2, 1500000, 0, 1},     // no rate said: fewer than a settling needs
        {3, 1500000, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FramesTooFewToSettle(c.seen, c.spanUs, c.fps), c.tooFew)
            << c.seen << " frames in " << c.spanUs << " us at " << c.fps;
}

}  // namespace
