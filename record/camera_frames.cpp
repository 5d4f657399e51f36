#include "record/camera_frames.h"

#include "app/recording_state.h"
#include "camera/camera.h"
#include "camera/camera_health.h"
#include "pattern/pattern.h"

// Every wait of a recording goes through here, and serves the window's
// events first so that Esc ends the program within a wait or two. A wait
// for something other than a frame is cut into pieces this long.
static const int kEventsEveryMs = 50;

long long CameraNow(void) { return Camera.TimestampNow(); }

long long NextFrame(int timeoutMs, unsigned char *rgb)
{
    ServeWindowEvents();
    if (GrabFrame(timeoutMs) != 0)
        return -1;
    if (rgb)
        Camera.getRGB(rgb);
    return Camera.FrameTimestamp();
}

long long DropQueuedFrames(void)
{
    long long newest = -1;
    ServeWindowEvents();
    while (GrabFrame(0) == 0)
        newest = Camera.FrameTimestamp();
    return newest;
}

long long SendHalf(void)
{
    long long sent = CameraNow();
    DrawPattern();
    return sent;
}

void WaitUntil(long long until, FrameSink take, void *context)
{
    for (;;) {
        long long left = until - CameraNow();
        if (left <= 0)
            return;
        // Wake for the frames, but never sleep past the moment: round the
        // wait down, then finish it off in the last millisecond.
        int ms = (int)(left / 1000);
        if (ms > kEventsEveryMs)
            ms = kEventsEveryMs;
        ServeWindowEvents();
        int r = GrabFrame(ms);
        if (r == 0) {
            if (take)
                take(Camera.FrameTimestamp(), context);
        } else if (r == CAM_GONE) {
            return;
        } else if (ms == 0) {
            while (CameraNow() < until) {
            }
            return;
        }
    }
}
