#include "record/feed/frames.h"

#include "platform/camera_driver/1394Camera.h"
#include "record/feed/feed.h"
#include "record/feed/feed_seen.h"

// A working camera on a lossy link can go a few frames without a good one;
// one that gives none for this long (ten of its frames, as a grab waits,
// and a second at least) has stopped, for the recording's sake.
static const long long kGoodFrameLeastUs = 1000000;
static const int kGoodFramePeriods = 10;
// Every wait of a recording goes through here, and serves the window's
// events first so that Esc ends the program within a wait or two. A wait
// for something other than a frame is cut into pieces this long.
static const int kEventsEveryMs = 50;

static void PumpEvents(void)
{
    const Feed *f = FeedInUse();
    if (f->events)
        f->events(f->context);
}

static long long Deadline = 0;
static long long *Log = NULL;
static int LogMax = 0, LogCount = 0;

long long CameraNow(void)
{
    const Feed *f = FeedInUse();
    return f->now(f->context);
}

long long AtLeastPeriods(int periods, long long leastUs)
{
    double fps = FeedInUse()->framesPerSecond;
    long long us = fps > 0 ? (long long)(periods * 1e6 / fps) : 0;
    return us > leastUs ? us : leastUs;
}

static long long GoodFrameBoundUs(void)
{
    return AtLeastPeriods(kGoodFramePeriods, kGoodFrameLeastUs);
}

int FramesGone(void)
{
    const Feed *f = FeedInUse();
    return f->gone(f->context);
}

void FramePixels(unsigned char *rgb)
{
    const Feed *f = FeedInUse();
    f->pixels(f->context, rgb);
}

static long long Stamp(void)
{
    const Feed *f = FeedInUse();
    return f->stamp(f->context);
}

void FramesDeadline(long long until) { Deadline = until; }

int FramesOutOfTime(void) { return Deadline > 0 && CameraNow() >= Deadline; }

void FramesLogStamps(long long *stamps, int max)
{
    Log = stamps;
    LogMax = stamps ? max : 0;
    LogCount = 0;
}

int FramesLogged(void) { return LogCount; }

// One grab through the camera's health, its stamp logged.
static int Grab(int timeoutMs)
{
    const Feed *f = FeedInUse();
    int r = f->grab(f->context, timeoutMs);
    FeedSeen *seen = FeedSeenInUse();
    if (r == 0 && Stamp() > seen->newestUs)
        seen->newestUs = Stamp();
    if (r == 0 && Log && LogCount < LogMax)
        Log[LogCount++] = Stamp();
    return r;
}

// A wait in milliseconds cut to the recording's deadline. Even a wait for
// the camera's own bound (< 0) ends there: a slow camera's bound of ten
// periods can be minutes past it. A rig that does not say its bound is
// taken to wait no longer than a working camera can leave a gap. The cut
// rounds up, so that a wait cut short ends with the time up, not a
// fraction of a millisecond before it, which would read as a camera that
// gave no frame.
static int Bounded(int timeoutMs)
{
    if (Deadline <= 0)
        return timeoutMs;
    long long left = (Deadline - CameraNow() + 999) / 1000;
    if (left < 0)
        left = 0;
    if (timeoutMs < 0) {
        long long bound = FeedInUse()->grabBoundMs;
        if (bound <= 0)
            bound = GoodFrameBoundUs() / 1000;
        return left < bound ? (int)left : timeoutMs;
    }
    return left < timeoutMs ? (int)left : timeoutMs;
}

long long NextFrame(int timeoutMs, unsigned char *rgb)
{
    long long start = CameraNow();
    for (;;) {
        if (FramesOutOfTime())
            return -1;
        PumpEvents();
        int r = Grab(Bounded(timeoutMs));
        if (r == 0) {
            if (rgb)
                FramePixels(rgb);
            return Stamp();
        }
        if (r == CAM_GONE || timeoutMs >= 0 || CameraNow() - start >= GoodFrameBoundUs())
            return -1;
    }
}

long long DropQueuedFrames(void)
{
    TakeQueuedFrames(NULL, NULL);
    return FeedSeenInUse()->newestUs;
}

void TakeQueuedFrames(FrameSink take, void *context)
{
    PumpEvents();
    while (Grab(0) == 0)
        if (take && take(Stamp(), context))
            return;
}

void WaitUntil(long long until, FrameSink take, void *context)
{
    if (Deadline > 0 && until > Deadline)
        until = Deadline;
    for (;;) {
        long long left = until - CameraNow();
        if (left <= 0)
            return;
        // Wake for the frames, but never sleep past the moment: round the
        // wait down, then finish it off in the last millisecond, on the
        // rig's own wait.
        int ms = (int)(left / 1000);
        if (ms > kEventsEveryMs)
            ms = kEventsEveryMs;
        PumpEvents();
        int r = Grab(ms);
        if (r == 0) {
            if (take && take(Stamp(), context))
                return;
        } else if (r == CAM_GONE) {
            return;
        } else if (ms == 0) {
            const Feed *f = FeedInUse();
            f->sleepUntil(f->context, until);
            return;
        }
    }
}
