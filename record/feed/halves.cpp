/*
 * Sends pattern halves to the rig's screen and remembers the last one in the shared FeedSeen.
 */
#include "record/feed/halves.h"

#include "record/feed/feed.h"
#include "record/feed/feed_seen.h"
#include "record/feed/frames.h"

long long SendHalf(int half)
{
    const Feed *f = FeedInUse();
    FeedSeen *seen = FeedSeenInUse();
    // Read before show(), so the time drawing takes falls after the stamp.
    long long sent = CameraNow();
    f->show(f->context, half);
    seen->halfUp = half;
    seen->halfSentUs = sent;
    return sent;
}

void TakeDownHalf(int half)
{
    if (HalfUp() == half)
        SendHalf(1 - half);
}

long long ShowHalf(int half)
{
    // With half 1 up, ShowHalf(1) sends 0, then 1, so the picture changes.
    TakeDownHalf(half);
    return SendHalf(half);
}

int HalfUp(void) { return FeedSeenInUse()->halfUp; }

long long LastHalfSent(void) { return FeedSeenInUse()->halfSentUs; }
