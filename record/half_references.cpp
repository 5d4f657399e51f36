#include "record/half_references.h"

#include <stdlib.h>
#include <string.h>

#include "record/camera_frames.h"
#include "record/frame_compare.h"

// Mean per-byte differences: below kSame two frames are the same picture
// (the camera's own noise, a mark it draws); above kChanged the picture has
// changed; halves closer than kDistinct cannot be told apart.
static const double kSame = 2.0;
static const double kChanged = 6.0;
static const double kDistinct = 8.0;
static const long long kSettleBoundUs = 2000000;

// Reads frames stamped after `sent` until two in a row show the same
// picture, one that differs from `before` (when given). The last frame is
// in `out`. 1 when it settled within the bound.
static int Settle(long long sent, const unsigned char *before, unsigned char *out,
                  unsigned char *previous, size_t n, long long *stamps, int maxStamps,
                  int *count)
{
    int frames = 0;
    while (CameraNow() - sent < kSettleBoundUs) {
        long long stamp = NextFrame(-1, out);
        if (stamp < 0)
            return 0;
        if (*count < maxStamps)
            stamps[(*count)++] = stamp;
        if (stamp <= sent)
            continue;
        if (frames++ > 0 && FrameDifference(out, previous, n) < kSame &&
            (!before || FrameDifference(out, before, n) > kChanged))
            return 1;
        memcpy(previous, out, n);
    }
    return 0;
}

int TakeHalfReferences(HalfReferences *refs, long long *stamps, int maxStamps)
{
    size_t n = refs->frameSize;
    unsigned char *previous = (unsigned char *)malloc(n);
    unsigned char *before = (unsigned char *)malloc(n);
    int count = 0;
    refs->distinct = 0;
    if (!previous || !before) {
        free(previous);
        free(before);
        return 0;
    }
    // What the camera sees now: the first half must show as a change.
    DropQueuedFrames();
    int seen = NextFrame(-1, before) >= 0;
    long long sent = SendHalf();
    int ok = Settle(sent, seen ? before : NULL, refs->half[0], previous, n, stamps, maxStamps,
                    &count);
    sent = SendHalf();
    ok = Settle(sent, refs->half[0], refs->half[1], previous, n, stamps, maxStamps, &count) && ok;
    refs->distinct = ok && FrameDifference(refs->half[0], refs->half[1], n) >= kDistinct;
    free(previous);
    free(before);
    return count;
}

double HalfShare(const HalfReferences *refs, const unsigned char *f, int h)
{
    if (!refs->distinct)
        return -1;
    return FrameBlendWeight(f, refs->half[1 - h], refs->half[h], refs->frameSize);
}
