// A rig's feed with every call passed through a test's own context, for a
// test that changes only some of what the rig does (its pictures, when the
// host looks): it sets those calls itself and keeps the rest. The context
// is the test's struct, whose first member is the rig's feed
// (`const Feed *inner`); that is all these read of it.
#ifndef LUMICOR_TESTS_WRAPPED_FEED_H
#define LUMICOR_TESTS_WRAPPED_FEED_H

#include "record/feed/feed.h"

inline const Feed *WrappedInner(void *context) { return *(const Feed *const *)context; }

inline long long WrappedNow(void *c) { return WrappedInner(c)->now(WrappedInner(c)->context); }

inline int WrappedGrab(void *c, int timeoutMs)
{
    return WrappedInner(c)->grab(WrappedInner(c)->context, timeoutMs);
}

inline long long WrappedStamp(void *c) { return WrappedInner(c)->stamp(WrappedInner(c)->context); }

inline void WrappedPixels(void *c, unsigned char *rgb)
{
    WrappedInner(c)->pixels(WrappedInner(c)->context, rgb);
}

inline void WrappedShow(void *c, int half) { WrappedInner(c)->show(WrappedInner(c)->context, half); }

inline void WrappedSleepUntil(void *c, long long until)
{
    WrappedInner(c)->sleepUntil(WrappedInner(c)->context, until);
}

inline int WrappedGone(void *c) { return WrappedInner(c)->gone(WrappedInner(c)->context); }

// `inner`'s size, rate and bounds, every call passed through `context`;
// no window, so no events to serve.
inline Feed WrapFeed(const Feed *inner, void *context)
{
    Feed f = *inner;
    f.context = context;
    f.now = WrappedNow;
    f.grab = WrappedGrab;
    f.stamp = WrappedStamp;
    f.pixels = WrappedPixels;
    f.show = WrappedShow;
    f.sleepUntil = WrappedSleepUntil;
    f.gone = WrappedGone;
    f.events = NULL;
    return f;
}

#endif
