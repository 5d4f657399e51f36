// Which rig the capture runs on, and what it has seen of it.
#include "record/feed/feed.h"

#include <stddef.h>

#include "record/feed/camera_feed.h"
#include "record/feed/feed_seen.h"

static const Feed *InUse = NULL;
static FeedSeen Seen = {1, -1, -1};

void FeedUse(const Feed *feed)
{
    InUse = feed;
    Seen.halfUp = 1;
    Seen.halfSentUs = -1;
    Seen.newestUs = -1;
}

const Feed *FeedInUse(void) { return InUse ? InUse : CameraFeed(); }

FeedSeen *FeedSeenInUse(void) { return &Seen; }
