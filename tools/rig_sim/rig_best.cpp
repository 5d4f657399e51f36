#include "tools/rig_sim/rig_best.h"

#include <vector>

#include "tools/rig_sim/rig_timeline.h"

static int Usable(const RigSettings *s, int64_t k)
{
    LinkFate f = RigFrameFate(s, k);
    return f != kLinkLost && f != kLinkDamaged;
}

static int64_t Lo(const RigSettings *s, int64_t k)
{
    int64_t lo, hi;
    RigFrameWindowNs(s, k, &lo, &hi);
    return lo;
}

static int64_t Hi(const RigSettings *s, int64_t k)
{
    int64_t lo, hi;
    RigFrameWindowNs(s, k, &lo, &hi);
    return hi;
}

// The first frame from k on that the link delivers whole and whose window
// opens at or after a change at `change`; -1 beyond `limit`.
static int64_t FirstAfterChange(const RigSettings *s, int64_t k, int64_t change, int64_t limit)
{
    for (; k <= limit; k++)
        if (Lo(s, k) >= change && Usable(s, k))
            return k;
    return -1;
}

int RigBestSchedule(const RigSettings *s, int64_t fromNs, int count, int64_t *frames,
                    RigBest *best)
{
    if (count < 1)
        return 0;
    std::vector<int64_t> j(count);
    int64_t begin = RigFrameDeliveredFrom(s, fromNs) - 1;
    int64_t limit = begin + 1000LL * count;
    // Forward: each frame the first that a change after the one before can
    // reach in time.
    int64_t change = RigShownFrom(s, fromNs, fromNs);
    j[0] = FirstAfterChange(s, begin, change, limit);
    for (int i = 1; i < count && j[i - 1] >= 0; i++) {
        change = RigShownFrom(s, fromNs, Hi(s, j[i - 1]));
        j[i] = FirstAfterChange(s, j[i - 1] + 1, change, limit);
    }
    if (j[count - 1] < 0)
        return 0;
    // Backward from that last frame: each frame the latest that still lets
    // a change reach the screen between it and the next. It stops no
    // earlier than the forward pass's frame, which qualifies.
    for (int i = count - 2; i >= 0; i--) {
        int64_t k = j[i + 1] - 1, next = Lo(s, j[i + 1]);
        while (k > j[i] && (!Usable(s, k) || RigShownFrom(s, fromNs, Hi(s, k)) > next))
            k--;
        j[i] = k;
    }
    // The newest frame the first change leaves alone; the camera's frames
    // before the rig's start are as real as the later ones.
    // (Any frame before the first change qualifies, so this ends.)
    int64_t origin = j[0] - 1;
    while (origin > begin - 1000 && RigShownFrom(s, fromNs, Hi(s, origin)) > Lo(s, j[0]))
        origin--;
    best->count = count;
    best->origin = origin;
    best->first = j[0];
    best->last = j[count - 1];
    best->originNs = RigFrameDeliveryNs(s, origin);
    best->endNs = RigFrameArrivalNs(s, j[count - 1]);
    best->spanNs = best->endNs - best->originNs;
    if (frames)
        for (int i = 0; i < count; i++)
            frames[i] = j[i];
    return 1;
}
