// The capture on a rig of the test's own (record/feed/feed.h): a camera
// clock that moves only when the capture waits, frames on a fixed grid, a
// screen that notes each half it is told to show. No camera is opened and
// no window made; a capture that spun on the clock would never end.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "platform/camera_driver/1394Camera.h"
#include "record/burst.h"
#include "record/feed/feed.h"
#include "record/kept.h"
#include "tests/support/capture_stdout.h"

namespace {

const int W = 64, H = 48;
const long long kPeriodUs = 33333, kFirstFrameUs = 20000;

struct TestRig {
    long long now = 0;
    long long taken = -1;        // the stamp of the frame last taken
    long long nextFrame = kFirstFrameUs;
    bool gone = false;
    std::vector<int> shown;      // every half drawn, in order
    std::vector<long long> shownAt;
};

TestRig *RigOf(void *context) { return (TestRig *)context; }

long long Now(void *context) { return RigOf(context)->now; }

int Grab(void *context, int timeoutMs)
{
    TestRig *r = RigOf(context);
    if (r->gone)
        return CAM_GONE;
    long long wait = timeoutMs < 0 ? 1000000 : timeoutMs * 1000LL;
    if (r->nextFrame > r->now + wait) {
        r->now += wait;
        return CAM_NO_FRAME;
    }
    if (r->nextFrame > r->now)
        r->now = r->nextFrame;
    r->taken = r->nextFrame;
    r->nextFrame += kPeriodUs;
    return 0;
}

long long Stamp(void *context) { return RigOf(context)->taken; }

void Pixels(void *context, unsigned char *rgb)
{
    memset(rgb, (int)(RigOf(context)->taken / kPeriodUs % 200), (size_t)W * H * 3);
}

void Show(void *context, int half)
{
    RigOf(context)->shown.push_back(half);
    RigOf(context)->shownAt.push_back(RigOf(context)->now);
}

void SleepUntil(void *context, long long until)
{
    if (RigOf(context)->now < until)
        RigOf(context)->now = until;
}

int Gone(void *context) { return RigOf(context)->gone; }

Feed FeedOf(TestRig *r)
{
    Feed f = {r, W, H, 1e6 / kPeriodUs, Now, Grab, Stamp, Pixels, Show, SleepUntil, Gone, NULL, 0, 0, 0};
    return f;
}

struct Recording {
    std::vector<unsigned char> store = std::vector<unsigned char>((size_t)BURST_FRAMES * W * H * 3);
    BurstTiming timing;
    BurstResult result;
    int whole;
    std::string printed;
};

void Record(Kept *kept, BurstPattern pattern, Recording *out)
{
    StdoutCapture capture;
    out->whole = CaptureBurst(kept, pattern, out->store.data(), (size_t)W * H * 3, &out->timing,
                              &out->result);
    out->printed = capture.Finish();
}

// Halves that look alike need no pictures and no rig: each half is sent in
// turn and the first frame stamped after it is its frame, at the camera's
// own rate.
TEST(CaptureOnAFeed, AlikeHalvesTakeTheFirstFrameAfterEachSendingAtTheCamerasRate)
{
    TestRig rig;
    Feed feed = FeedOf(&rig);
    FeedUse(&feed);
    Kept kept;
    KeptForget(&kept);
    Recording rec;
    Record(&kept, BurstPattern{1, 0}, &rec);
    FeedUse(NULL);

    EXPECT_EQ(rec.whole, 1);
    EXPECT_EQ(rec.result.got, BURST_FRAMES);
    EXPECT_EQ(rec.result.failed, 0);
    EXPECT_EQ(rec.printed, "");
    ASSERT_EQ(rig.shown.size(), (size_t)BURST_FRAMES);
    for (int k = 0; k < BURST_FRAMES; k++) {
        SCOPED_TRACE(k);
        const BurstFrame &f = rec.timing.frames[k];
        EXPECT_EQ(rig.shown[k], k % 2);
        EXPECT_EQ(f.check, FRAME_EQUAL);
        EXPECT_EQ(f.sentUs, rig.shownAt[k]);
        EXPECT_GT(f.stampUs, f.sentUs);
        EXPECT_LE(f.stampUs, f.sentUs + kPeriodUs);
        // The frame in slot k is the one stamped then.
        EXPECT_EQ(rec.store[(size_t)k * W * H * 3], (unsigned char)(f.stampUs / kPeriodUs % 200));
    }
    // One period a frame, and nothing waited for besides.
    EXPECT_LE(rec.timing.frames[BURST_FRAMES - 1].stampUs - rec.timing.startUs,
              (BURST_FRAMES + 1) * kPeriodUs);
}

// A camera gone before the recording: nothing taken, nothing said by the
// capture (the camera's health says it), and the screen left so that the
// next recording starts with half 0.
TEST(CaptureOnAFeed, ACameraGoneGivesNoFrameAndLeavesHalfZeroNext)
{
    TestRig rig;
    rig.gone = true;
    Feed feed = FeedOf(&rig);
    FeedUse(&feed);
    Kept kept;
    KeptForget(&kept);
    Recording rec;
    Record(&kept, BurstPattern{0, 7}, &rec);
    FeedUse(NULL);

    EXPECT_EQ(rec.whole, 0);
    EXPECT_EQ(rec.result.got, 0);
    EXPECT_EQ(rec.printed, "");
    EXPECT_EQ(kept.rig.measured, 0);
    EXPECT_EQ(kept.references.distinct, 0);
    EXPECT_EQ(kept.pattern, 7u);
    ASSERT_FALSE(rig.shown.empty());
    EXPECT_EQ(rig.shown.back(), 1);
}

}  // namespace
