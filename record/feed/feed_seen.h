// What the capture has seen of the rig in use, kept with it: the half it
// sent last and when, and the newest frame it took. A rig set anew
// (FeedUse) is a screen on which no half was sent and a camera from which
// no frame was taken.
#ifndef LUMICOR_FEED_SEEN_H
#define LUMICOR_FEED_SEEN_H

struct FeedSeen {
    int halfUp;            // the half last sent; 1 before any, so that the first
                           // half a recording sends, 0, is a change
    long long halfSentUs;  // when it was sent, or -1
    long long newestUs;    // the newest good frame's stamp, or -1
};

FeedSeen *FeedSeenInUse(void);

#endif
