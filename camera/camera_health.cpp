#include "camera/camera_health.h"

#include <stdio.h>

#include "camera/camera.h"

enum Health { kDelivering, kNoFrames, kDamaged, kGone };

// The state is judged over windows of about a second of the camera's
// frames, never on one grab: a lossy but working link damages some frames
// all the time, and one line saying so is news where a line per damaged
// frame is noise. And whatever the camera does, lines come at most one in
// kQuietUs, but for its loss, which is final.
static const long long kWindowUs = 1000000;
static const long long kQuietUs = 10000000;

static Health State = kDelivering;   // as last said
static Health Pending = kDelivering; // as judged, waiting for its turn to be said
static long long SaidUs = -1;        // when a line was last printed
static long long WindowStartUs = -1;
static long long WholeAtStart, DamagedAtStart;
static int GrabsGood, GrabsBad;      // grab results in the window
static int StalledInWindow;
static long long LastGoodUs = -1;    // the last good frame taken
static long long FirstNoteUs;
static long long FirstGrabUs = -1;   // when the first grab began
static long long LastHeardUs = -1;   // the last frame of any kind, whole or damaged
static long long HeardCount = -1;    // frames of any kind the camera had counted then

static void Say(Health next, long long now)
{
    switch (next) {
    case kDelivering: printf("The camera is sending frames again.\n"); break;
    case kNoFrames: printf("The camera stopped sending frames.\n"); break;
    case kDamaged: printf("The camera is sending damaged frames.\n"); break;
    case kGone: printf("The camera was disconnected.\n"); break;
    }
    State = next;
    SaidUs = now;
}

// Closes a window: most frames damaged means damaged; a whole window of
// good frames and nothing else means delivering again.
static void JudgeWindow(long long now)
{
    long long whole = 0, damaged = 0;
    Camera.FrameCounts(&whole, &damaged);
    whole -= WholeAtStart;
    damaged -= DamagedAtStart;
    // A backend that cannot count frames is judged by its grabs.
    if (whole == 0 && damaged == 0) {
        whole = GrabsGood;
        damaged = GrabsBad;
    }
    if (StalledInWindow && whole == 0)
        Pending = kNoFrames;
    else if (damaged > whole && damaged >= 3)
        Pending = kDamaged;
    else if (whole >= 3 && damaged == 0 && !StalledInWindow && GrabsBad == 0)
        Pending = kDelivering;
    Camera.FrameCounts(&WholeAtStart, &DamagedAtStart);
    WindowStartUs = now;
    GrabsGood = GrabsBad = StalledInWindow = 0;
}

// How a grab that came back without a good frame counts. Short grabs come
// up empty all the time: only one that waited the camera's own bound says
// the camera failed to deliver. The live view's grabs are all short (a key
// must not wait on a slow camera), so there the silence is timed instead:
// as long as such a bound since the last frame, however many grabs it took
// to see it out.
enum Waited { kShortWait, kWaitedBound, kTimedSilence };

// Whether `since` lies as far back as a grab of the camera's own bound.
static int ABoundSince(long long since, long long now)
{
    return now - since >= (long long)Camera.GrabBoundMs() * 1000;
}

// A frame came, whole or damaged, whichever grab saw it.
static void Hear(int result, long long now)
{
    long long whole = 0, damaged = 0;
    Camera.FrameCounts(&whole, &damaged);
    if (result == 0 || result == CAM_BAD_FRAMES || whole + damaged != HeardCount)
        LastHeardUs = now;
    HeardCount = whole + damaged;
}

static void Note(int result, Waited waited)
{
    if (State == kGone)
        return;
    long long now = Camera.TimestampNow();
    if (result == CAM_GONE) {
        Say(kGone, now);
        return;
    }
    Hear(result, now);
    // Only damaged frames for a bound, or nothing at all.
    int damagedForABound = waited == kWaitedBound;
    int silentForABound = waited == kWaitedBound;
    if (waited == kTimedSilence) {
        damagedForABound = ABoundSince(LastGoodUs >= 0 ? LastGoodUs : FirstGrabUs, now);
        silentForABound = ABoundSince(LastHeardUs, now);
    }
    if (WindowStartUs < 0) {
        Camera.FrameCounts(&WholeAtStart, &DamagedAtStart);
        WindowStartUs = FirstNoteUs = now;
    }
    if (result == 0)
        GrabsGood++;
    else if (result == CAM_BAD_FRAMES && damagedForABound)
        GrabsBad++;
    else if (result == CAM_NO_FRAME && silentForABound)
        StalledInWindow = 1;
    if (result == 0)
        LastGoodUs = now;
    // A camera that sends nothing at all for a window's length has stopped,
    // however the window falls: a slow one that sends now and then has not.
    if (StalledInWindow && State == kDelivering && Pending == kDelivering &&
        now - (LastGoodUs >= 0 ? LastGoodUs : FirstNoteUs) >= kWindowUs) {
        long long whole = 0, damaged = 0;
        Camera.FrameCounts(&whole, &damaged);
        if (whole == WholeAtStart && damaged == DamagedAtStart && GrabsGood == 0)
            Pending = kNoFrames;
    }
    if (now - WindowStartUs >= kWindowUs)
        JudgeWindow(now);
    if (Pending != State && (SaidUs < 0 || now - SaidUs >= kQuietUs))
        Say(Pending, now);
}

static void BeforeGrab(void)
{
    if (FirstGrabUs < 0)
        FirstGrabUs = Camera.TimestampNow();
}

int GrabNewestFrame(int timeoutMs)
{
    if (State == kGone)
        return CAM_GONE;
    BeforeGrab();
    int r = Camera.CaptureNewestImage(timeoutMs);
    Note(r, timeoutMs < 0 ? kWaitedBound : kTimedSilence);
    return r;
}

int GrabFrame(int timeoutMs)
{
    if (State == kGone)
        return CAM_GONE;
    BeforeGrab();
    int r = Camera.PollImage(timeoutMs);
    Note(r, timeoutMs < 0 ? kWaitedBound : kShortWait);
    return r;
}

int CameraGone(void) { return State == kGone; }
