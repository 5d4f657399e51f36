#include "record/rig/frame_places.h"

#include <math.h>

int StampSitsOnGrid(long long off, long long stray, long long period)
{
    return llabs(off) <= period / 4 || (stray != 0 && llabs(off - stray) < period / 8);
}

void FramePlaces(FramePlaceList *l)
{
    const long long *s = l->stamps;
    long long *place = l->place, period = l->period;
    // Each stamp is counted from the newest one before it that sat on the
    // grid: counted from a late one it would inherit its lateness.
    int anchor = 0;
    long long stray = 0;
    if (l->n > 0)
        place[0] = 0;
    for (int i = 1; i < l->n; i++) {
        long long d = s[i] - s[anchor];
        long long k = llround((double)d / (double)period);
        long long off = d - k * period;
        place[i] = place[anchor] + k;
        if (StampSitsOnGrid(off, stray, period)) {
            anchor = i;
            stray = 0;
        } else {
            stray = off;
        }
    }
    // From the newest back: the newest stamp is the least likely to wait
    // behind a stall, and each earlier one can at most share its place.
    for (int i = l->n - 1; i >= 0; i--) {
        l->moved[i] = i + 1 < l->n && place[i] >= place[i + 1];
        if (l->moved[i])
            place[i] = place[i + 1] - 1;
    }
}

// The first index of ascending a[0..n) whose value is at least v.
static int FirstAtLeast(const long long *a, int n, long long v)
{
    int lo = 0, hi = n;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (a[mid] < v)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The stamp nearest to t that kept its place, or the nearest one when
// none around it did.
static int Anchor(const FramePlaceList *l, long long t)
{
    int at = FirstAtLeast(l->stamps, l->n, t), best = -1;
    for (int i = at - 2; i <= at + 1; i++) {
        if (i < 0 || i >= l->n || l->moved[i])
            continue;
        if (best < 0 || llabs(l->stamps[i] - t) < llabs(l->stamps[best] - t))
            best = i;
    }
    if (best < 0)
        best = at < l->n ? at : l->n - 1;
    return best;
}

long long FramePlaceAfter(const FramePlaceList *l, long long t)
{
    int a = Anchor(l, t);
    return l->place[a] + (long long)floor((double)(t - l->stamps[a]) / (double)l->period) + 1;
}

long long FramePlaceNear(const FramePlaceList *l, long long t)
{
    int a = Anchor(l, t);
    return l->place[a] + llround((double)(t - l->stamps[a]) / (double)l->period);
}

int PlaceFilled(const FramePlaceList *l, long long q)
{
    int i = FirstAtLeast(l->place, l->n, q);
    return i < l->n && l->place[i] == q;
}

int PlacesEmpty(const FramePlaceList *l, long long from, long long to)
{
    if (to <= from)
        return 0;
    int filled = FirstAtLeast(l->place, l->n, to) - FirstAtLeast(l->place, l->n, from);
    return (int)(to - from) - filled;
}
