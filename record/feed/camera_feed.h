// The program's rig: the camera driver, the pattern drawing and the
// window's events, as a Feed.
#ifndef LUMICOR_CAMERA_FEED_H
#define LUMICOR_CAMERA_FEED_H

#include "record/feed/feed.h"

// The window's event pump. A recording runs inside a window callback; every
// wait of its capture calls the pump first, so that the window's queued
// events (Esc above all) are still served. The app sets it at start-up;
// while it is null the capture serves nothing.
extern void (*RecordingEventPump)(void);

// Reads the refresh rate of the display the program's window is on, which
// the recordings from then on are paced by (0 where the server does not
// say). The app calls it as a recording starts, with the window's GL
// context current: the window may have moved to another monitor since.
void CameraFeedReadDisplayRate(void);

// The frames' size and rate are read from the camera at each call, so a
// camera started or set anew since is the one described.
const Feed *CameraFeed(void);

#endif
