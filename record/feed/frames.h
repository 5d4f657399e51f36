// Taking frames from the rig in use (record/feed/feed.h) during a
// recording, with their timestamps, within the recording's bound.
#ifndef LUMICOR_FRAMES_H
#define LUMICOR_FRAMES_H

#include <stddef.h>

// Where the references and the rig's probes hand over each frame they took
// that showed one half wholly, with the moment that half was sent: the
// capture keeps them as frames of the recording. A null sink keeps none.
struct ShownHalfSink {
    void (*keep)(void *context, int half, long long sentUs, long long stampUs,
                 const unsigned char *frame);
    void *context;
};

static inline void HandShownHalf(const ShownHalfSink *sink, int half, long long sentUs,
                                 long long stampUs, const unsigned char *frame)
{
    if (sink && sink->keep)
        sink->keep(sink->context, half, sentUs, stampUs, frame);
}

// The oldest queued good frame, waiting at most timeoutMs; into rgb unless
// null. < 0 waits as long as a working camera can leave a gap: damaged and
// lost frames are waited through, for up to ten periods (and a second at
// least) without a good one.
// Returns its timestamp, or -1 when none came (or the recording's time is
// up, or the camera is gone).
long long NextFrame(int timeoutMs, unsigned char *rgb);

// Drops every queued frame; returns the newest stamp taken from the camera
// so far, or -1.
long long DropQueuedFrames(void);

// Waits until the camera clock reads `until`, handing every frame that
// arrives meanwhile to `take` (which may be null); a sink that returns
// nonzero ends the wait there.
typedef int (*FrameSink)(long long stampUs, void *context);
void WaitUntil(long long until, FrameSink take, void *context);

// Hands every frame already queued to `take` (which may be null), until it
// returns nonzero.
void TakeQueuedFrames(FrameSink take, void *context);

long long CameraNow(void);

// A bound of the capture on something that takes so many frames:
// `periods` of the camera's own period, but never less than `leastUs`, the
// bound that serves a camera of 30 frames/s and the display before it (its
// delay, its stalls). A camera that does not say its rate gets leastUs.
long long AtLeastPeriods(int periods, long long leastUs);

// 1 once the camera is gone for good.
int FramesGone(void);

// The pixels of the frame last taken, R G B, top row first.
void FramePixels(unsigned char *rgb);

// The recording's overall bound: from now on nothing waits past `until`
// (camera clock), and every grab fails once it is passed. 0 lifts it.
void FramesDeadline(long long until);
int FramesOutOfTime(void);

// Every good frame's stamp taken from the camera goes into `stamps` (up to
// `max`), until the log is stopped (null). Returns how many were logged.
void FramesLogStamps(long long *stamps, int max);
int FramesLogged(void);

#endif
