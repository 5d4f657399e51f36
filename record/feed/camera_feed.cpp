// The program's rig. Every grab goes through the camera's health, so that
// a camera that stalls or goes away is said once; a half is drawn by the
// pattern sequencer, which draws the half it is told and moves on.
#include "record/feed/camera_feed.h"

#include "camera/camera.h"
#include "camera/camera_health.h"
#include "pattern/pattern.h"
#include "platform/display/display_rate.h"

void (*RecordingEventPump)(void) = NULL;

static long long Now(void *) { return Camera.TimestampNow(); }

static int Grab(void *, int timeoutMs) { return GrabFrame(timeoutMs); }

static long long Stamp(void *) { return Camera.FrameTimestamp(); }

static void Pixels(void *, unsigned char *rgb) { Camera.getRGB(rgb); }

static void Show(void *, int half)
{
    PatternPhase = half;
    DrawPattern();
}

// The camera's clock has no wait of its own; the last moments before a
// sending are finished off on it, as a sleep would overshoot them.
static void SleepUntil(void *, long long until)
{
    while (Camera.TimestampNow() < until) {
    }
}

static int Gone(void *) { return CameraGone(); }

static void Events(void *)
{
    if (RecordingEventPump)
        RecordingEventPump();
}

static Feed Program = {NULL, 0, 0, 0, Now, Grab, Stamp, Pixels, Show, SleepUntil, Gone, Events, 0, 0, 0};

// A display's own crystal misses its mode's nominal pixel clock by up to a
// few hundred parts in a million.
static const double kModeStrayPpm = 500;

void CameraFeedReadDisplayRate(void)
{
    Program.displayHz = DisplayRefreshHz();
    Program.displayStrayPpm = kModeStrayPpm;
}

const Feed *CameraFeed(void)
{
    Program.width = Camera.width;
    Program.height = Camera.height;
    Program.framesPerSecond = Camera.FramesPerSecond();
    Program.grabBoundMs = Camera.GrabBoundMs();
    return &Program;
}
