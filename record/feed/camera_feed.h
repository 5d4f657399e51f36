// The program's rig: the camera driver, the pattern drawing and the
// window's events, as a Feed.
#ifndef LUMICOR_CAMERA_FEED_H
#define LUMICOR_CAMERA_FEED_H

#include "record/feed/feed.h"

// The frames' size and rate are read from the camera at each call, so a
// camera started or set anew since is the one described.
const Feed *CameraFeed(void);

#endif
