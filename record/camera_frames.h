// Taking frames from the running camera during a recording, with their
// timestamps, and sending pattern halves with the time they went out.
#ifndef LUMICOR_CAMERA_FRAMES_H
#define LUMICOR_CAMERA_FRAMES_H

#include <stddef.h>

// The oldest queued frame, waiting at most timeoutMs; into rgb unless null.
// Returns its timestamp, or -1 when none came.
long long NextFrame(int timeoutMs, unsigned char *rgb);

// Drops every queued frame; returns the newest one's stamp, or -1.
long long DropQueuedFrames(void);

// Sends the next pattern half; returns when it was sent (camera clock).
long long SendHalf(void);

// Waits until the camera clock reads `until`, handing every frame that
// arrives meanwhile to `take` (which may be null).
typedef void (*FrameSink)(long long stampUs, void *context);
void WaitUntil(long long until, FrameSink take, void *context);

long long CameraNow(void);

#endif
