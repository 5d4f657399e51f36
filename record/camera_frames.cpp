#include "record/camera_frames.h"

#include "camera/camera.h"
#include "camera/camera_health.h"
#include "pattern/pattern.h"
#include "record/record.h"

// A working camera on a lossy link can go a few frames without a good one;
// one that gives none for this long has stopped, for the recording's sake.
static const long long kGoodFrameBoundUs = 1000000;
// Every wait of a recording goes through here, and serves the window's
// events first so that Esc ends the program within a wait or two. A wait
// for something other than a frame is cut into pieces this long.
static const int kEventsEveryMs = 50;

void (*RecordingEventPump)(void) = NULL;

static void PumpEvents(void)
{
    if (RecordingEventPump)
        RecordingEventPump();
}

static long long Deadline = 0;
static long long Newest = -1;   // the newest good frame's stamp
static long long *Log = NULL;
static int LogMax = 0, LogCount = 0;

long long CameraNow(void) { return Camera.TimestampNow(); }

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
    int r = GrabFrame(timeoutMs);
    if (r == 0 && Camera.FrameTimestamp() > Newest)
        Newest = Camera.FrameTimestamp();
    if (r == 0 && Log && LogCount < LogMax)
        Log[LogCount++] = Camera.FrameTimestamp();
    return r;
}

// A wait in milliseconds cut to the recording's deadline. Near it, even a
// wait for the camera's own bound (< 0) becomes a short one.
static int Bounded(int timeoutMs)
{
    if (Deadline <= 0)
        return timeoutMs;
    long long left = (Deadline - CameraNow()) / 1000;
    if (left < 0)
        left = 0;
    if (timeoutMs < 0)
        return left < kGoodFrameBoundUs / 1000 ? (int)left : timeoutMs;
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
                Camera.getRGB(rgb);
            return Camera.FrameTimestamp();
        }
        if (r == CAM_GONE || timeoutMs >= 0 || CameraNow() - start >= kGoodFrameBoundUs)
            return -1;
    }
}

long long DropQueuedFrames(void)
{
    TakeQueuedFrames(NULL, NULL);
    return Newest;
}

static long long LastSent = -1;

long long SendHalf(void)
{
    long long sent = CameraNow();
    DrawPattern();
    LastSent = sent;
    return sent;
}

long long LastHalfSent(void) { return LastSent; }

void TakeQueuedFrames(FrameSink take, void *context)
{
    PumpEvents();
    while (Grab(0) == 0)
        if (take && take(Camera.FrameTimestamp(), context))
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
        // wait down, then finish it off in the last millisecond.
        int ms = (int)(left / 1000);
        if (ms > kEventsEveryMs)
            ms = kEventsEveryMs;
        PumpEvents();
        int r = Grab(ms);
        if (r == 0) {
            if (take && take(Camera.FrameTimestamp(), context))
                return;
        } else if (r == CAM_GONE) {
            return;
        } else if (ms == 0) {
            while (CameraNow() < until) {
            }
            return;
        }
    }
}
