#include "record/rig/camera_period.h"

#include <math.h>
#include <stdlib.h>

#include "record/rig/frame_places.h"
#include "record/sort_order.h"

// A gap within a fifth of a period of a whole number of periods is that
// many periods: a camera's stamps stray by a few percent of a period, and a
// late frame's short gap (under 0.45 of one) lands further off than this.
static long long WholeSlack(long long c) { return c / 5; }

// A late frame's pair is a gap and then one shorter than 0.45 of the
// period: a frame half a period late would leave the same gaps as a lossy
// link's three periods and then one of a period twice as long.
static long long LatePairShortMost(long long c) { return c * 9 / 20; }

// Whether two gaps in three are a whole multiple of c, and a gap other
// than gaps[self] is one or three of it.
static int PeriodFits(const long long *gaps, int g, long long c, int self)
{
    int whole = 0, odd = 0;
    for (int j = 0; j < g; j++) {
        long long k = llround((double)gaps[j] / (double)c);
        if (llabs(gaps[j] - k * c) > WholeSlack(c))
            continue;
        whole++;
        odd += j != self && (k == 1 || k == 3);
    }
    return whole * 3 >= g * 2 && odd > 0;
}

// Whether a gap is one or more whole periods of c.
static int Whole(long long gap, long long c)
{
    long long k = llround((double)gap / (double)c);
    return k >= 1 && llabs(gap - k * c) <= WholeSlack(c);
}

// Whether c fits the gaps between `stamps` once late frames are allowed
// for: every gap is a whole multiple of c or the first of a late frame's
// pair (a gap, then one under half as long and under 0.45 of c, the two
// together a whole multiple). A frame half a period late cannot be told
// from a lossy link's gaps of three periods and one at half the period,
// so it is not allowed for; nor can two gaps of a period each be a pair.
static int FitsWithLateFrames(const long long *stamps, int n, long long c)
{
    for (int i = 1; i < n; i++) {
        long long gap = stamps[i] - stamps[i - 1];
        long long next = i + 1 < n ? stamps[i + 1] - stamps[i] : 0;
        if (i + 1 < n && next < LatePairShortMost(c) && next * 2 < gap &&
            Whole(gap + next, c)) {
            i++;
            continue;
        }
        if (Whole(gap, c))
            continue;
        // The stamps may begin after a late frame's long gap, or end
        // before its short one.
        if ((i == 1 && gap < LatePairShortMost(c)) || i == n - 1)
            continue;
        return 0;
    }
    return 1;
}

// The period from the sorted gaps: one where the camera lost nothing, more
// after each frame it lost or damaged, and on a lossy link those can be
// most of the gaps. Lost frames only ever lengthen gaps, so the period is
// the shortest gap that two gaps in three are a whole multiple of, where
// another gap is one or three of it too: a stray short gap has no such
// company. A host that was stopped for a while takes the frames the camera
// queued meanwhile in one burst, stamping each on arrival: the burst's gaps
// are alike, and a whole fraction of every other gap within a fifth of
// itself (a fifth of the period, near enough, where the host spent 6.6 ms
// on each frame of a camera at 30 frames/s). Only the camera's own rate
// tells such a gap from a period, so no gap under `shortest` is one. Then
// the median of the one-period gaps. 0 when none fits.
static long long PeriodFromGaps(const long long *gaps, int g, const long long *stamps, int n,
                                long long shortest)
{
    long long median = gaps[g / 2];
    for (int i = 0; i + 1 < g; i++) {
        long long c = gaps[i];
        if (c <= 0 || c < shortest || !PeriodFits(gaps, g, c, i))
            continue;
        // A frame stamped late leaves a gap short of a period before the
        // next, and the short gap can be a whole fraction of the period
        // (a frame 0.95 of a period late leaves a twentieth). The period is
        // then the longest gap that fits every gap once late frames' pairs
        // are allowed for. A gap under one and a half of c is c itself,
        // give or take the stamps' stray.
        for (int j = g - 1; j > i; j--)
            if (gaps[j] >= c * 3 / 2 && FitsWithLateFrames(stamps, n, gaps[j])) {
                c = gaps[j];
                break;
            }
        // The median of the one-period gaps (within a quarter period of
        // it), taken again about itself: the shortest gap is the stamps'
        // jitter short of a period.
        median = c;
        for (int pass = 0; pass < 2; pass++) {
            int from = 0, to = 0;
            while (from < g && gaps[from] < median * 3 / 4)
                from++;
            to = from;
            while (to < g && gaps[to] <= median * 5 / 4)
                to++;
            if (to > from)
                median = gaps[(from + to) / 2];
        }
        break;
    }
    return median;
}

// The median is only as good as one gap; a straight line through every
// stamp, each at its whole number of periods from the first, is as good as
// the whole span, so targets many frames ahead stay on the grid. Stamps are
// counted in places a few at a time (a median a few percent off would
// miscount the span from the first stamp), and the ones the host stamped
// late stay out of the line. `place` and `moved` are room for n each.
static long long PeriodThroughStamps(const long long *stamps, int n, long long median,
                                     long long *place, unsigned char *moved)
{
    FramePlaceList l = {stamps, place, moved, n, median};
    FramePlaces(&l);
    double sn = 0, st = 0, snn = 0, snt = 0;
    int fitted = 0;
    for (int i = 0; i < n; i++) {
        if (moved[i])
            continue;
        double k = (double)place[i];
        double t = (double)(stamps[i] - stamps[0]);
        sn += k;
        st += t;
        snn += k * k;
        snt += k * t;
        fitted++;
    }
    double den = fitted * snn - sn * sn;
    double slope = den > 0 ? (fitted * snt - sn * st) / den : (double)median;
    // A line half a period off the median gap has miscounted places.
    return slope > median / 2 && slope < median * 3 / 2 ? llround(slope) : median;
}

// How far the stamps stray from the period's grid: the 90th percentile of
// the distances of gaps up to three periods from their multiple of the
// period, so that one late wake-up of a driver does not widen every margin
// for good. A late stamp's two gaps tell how late the host was, not how
// the camera's own stamps stray: both are left out. So are gaps beyond
// three periods and a half (a link that lost several frames in a row), and
// a last gap further than an eighth of a period off the grid. `offs` is
// room for n - 1.
static long long StampStray(const long long *stamps, int n, long long period, long long *offs)
{
    int m = 0;
    for (int i = 1; i < n; i++) {
        long long gap = stamps[i] - stamps[i - 1];
        long long next = i + 1 < n ? stamps[i + 1] - stamps[i] : period;
        long long off = llabs(gap - llround((double)gap / (double)period) * period);
        // The last gap's stamp may be late with no next one to show it.
        if (gap > period / 2 && gap < period * 7 / 2 && next > period / 2 &&
            (i < n - 1 || off <= period / 8))
            offs[m++] = off;
    }
    qsort(offs, (size_t)m, sizeof *offs, CompareTimes);
    return m > 0 ? offs[(m * 9) / 10 < m ? (m * 9) / 10 : m - 1] : 0;
}

int MeasurePeriod(const long long *stamps, int n, long long shortestUs, long long *period,
                  long long *jitter)
{
    long long *gaps = NULL, *place = NULL, median = 0;
    unsigned char *moved = NULL;
    int g = 0, measured = 0;
    if (n < 4)
        goto done;
    gaps = (long long *)malloc(sizeof *gaps * (size_t)(n - 1));
    place = (long long *)malloc(sizeof *place * (size_t)n);
    moved = (unsigned char *)malloc((size_t)n);
    if (!gaps || !place || !moved)
        goto done;
    for (int i = 1; i < n; i++)
        if (stamps[i] > stamps[i - 1])
            gaps[g++] = stamps[i] - stamps[i - 1];
    if (g < 3)
        goto done;
    qsort(gaps, (size_t)g, sizeof *gaps, CompareTimes);
    median = PeriodFromGaps(gaps, g, stamps, n, shortestUs);
    if (median <= 0)
        goto done;
    *period = PeriodThroughStamps(stamps, n, median, place, moved);
    *jitter = StampStray(stamps, n, *period, gaps);
    measured = 1;
done:
    free(gaps);
    free(place);
    free(moved);
    return measured;
}

