// Which rig the capture runs on. A rig set anew is a screen on which no
// half was sent and a camera from which no frame was taken: the capture's
// own notes of both start afresh with it.
#include "record/feed/feed.h"

#include "record/feed/camera_feed.h"
#include "record/feed/frames.h"
#include "record/feed/halves.h"

static const Feed *InUse = NULL;

void FeedUse(const Feed *feed)
{
    InUse = feed;
    FramesForget();
    HalvesForget();
}

const Feed *FeedInUse(void) { return InUse ? InUse : CameraFeed(); }
