// Measuring the rig: the camera's period from its timestamps, then, by
// sending halves at chosen moments before frames the camera will deliver,
// the least lead that fills a frame with the new half and the greatest lead
// that leaves a frame wholly under the old one. A camera free-runs and a
// display refreshes on its own clock, so each is a sharp threshold in the
// lead; every probe halves the interval one of them is known to lie in.
#include "record/rig_timing.h"

#include <math.h>
#include <stdlib.h>

#include "pattern/pattern.h"
#include "record/camera_frames.h"
#include "record/frame_places.h"
#include "record/half_references.h"
#include "record/rig_measure.h"
#include "record/sort_order.h"

RigTiming Rig;

static const int kProbes = 10;
// Probing stops once the leads leave a window this wide to send each half
// in (a wake-up may then come 2.5 ms late), or both are known this closely.
static const long long kWindowUs = 5000;
static const long long kNarrowUs = 2000;
static const long long kProbeBoundUs = 1500000;
// An open end of a bracket: no lead is ever this long.
static const long long kNever = 1LL << 60;
// A probe aims at a frame whose sending time is at least this far ahead,
// so that the wait before it and the drawing fit in.
static const long long kProbeAheadUs = 3000;
// The cautious leads stand this far beyond the brackets' ends, besides the
// stamps' own stray: a wake-up, a swap and the refresh around a sending
// move by about a millisecond.
static const long long kLeadMarginUs = 1000;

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

struct Brackets {
    long long newLo, newHi;   // the new-half threshold lies in (newLo, newHi]
    long long oldLo, oldHi;   // the old-half threshold lies in [oldLo, oldHi)
};

// The lead to probe a bracket with: its middle, or half a period beyond
// its one known end, or a period when nothing is known yet.
static long long Mid(long long lo, long long hi, long long period)
{
    if (lo <= -kNever && hi >= kNever)
        return period;
    if (lo <= -kNever)
        return hi - period / 2;
    if (hi >= kNever)
        return lo + period / 2;
    return (lo + hi) / 2;
}

// What one frame stamped `l` after a half was sent says: until the first
// frame that shows the half wholly, each narrows the brackets; that one
// ends what the sending has to say (1). Where the screen showed something
// else than the other half before, a frame tells nothing of the old lead.
static int Observe(Brackets *b, long long l, const HalfVerdict *v, int fromOtherHalf)
{
    if (v->only) {
        if (l < b->newHi)
            b->newHi = l;
        if (l < b->oldHi && fromOtherHalf)
            b->oldHi = l;
        return 1;
    }
    if (l > b->newLo)
        b->newLo = l;
    if (!fromOtherHalf)
        return 0;
    if (v->none) {
        if (l > b->oldLo)
            b->oldLo = l;
    } else if (l < b->oldHi) {
        b->oldHi = l;
    }
    return 0;
}

// One probe: the next half goes out `lead` before a frame the camera will
// deliver (on the grid through *last, the newest stamp seen, when known);
// every frame up to the first that shows the new half wholly narrows the
// brackets, and the frames after it have nothing more to say. It always
// sends exactly one half. 0 when the camera never showed the new half.
static int Probe(const HalfReferences *refs, unsigned char *frame, long long lead,
                 long long period, long long *last, Brackets *b)
{
    int newHalf = PatternPhase;
    long long anchor = *last >= 0 ? *last : NextFrame(-1, NULL);
    if (anchor < 0) {
        SendHalf();
        return 0;
    }
    long long target = anchor;
    while (target - lead < CameraNow() + kProbeAheadUs)
        target += period;
    WaitUntil(target - lead, NULL, NULL);
    long long sent = SendHalf();
    // A frame that did not show the new half yet is observed once the next
    // one is in: a frame the host stamped late (see frame_places.h) would
    // otherwise say the half needs that much longer.
    HalfVerdict held;
    long long heldLead = -1;
    while (CameraNow() - sent < kProbeBoundUs) {
        long long stamp = NextFrame(-1, frame);
        if (stamp < 0)
            break;
        *last = stamp;
        long long l = stamp - sent;
        if (heldLead >= 0)
            Observe(b, l - heldLead < period / 2 ? l - period : heldLead, &held, 1);
        heldLead = -1;
        HalfVerdict v;
        HalfCheck(refs, frame, newHalf, &v);
        if (v.only)
            return Observe(b, l, &v, 1);
        held = v;
        heldLead = l;
    }
    if (heldLead >= 0)
        Observe(b, heldLead, &held, 1);
    return 0;
}

// The leads the brackets allow, cautious ends first (where stray stamps
// made a bracket cross, its cautious end), and how many frame periods apart
// they put the halves.
static void Leads(const Brackets *b, long long margin, long long *newLead, long long *oldLead)
{
    *newLead = (b->newHi > b->newLo ? b->newHi : b->newLo) + margin;
    *oldLead = (b->oldLo < b->oldHi ? b->oldLo : b->oldHi) - margin;
}

long long Periods(long long span, long long period)
{
    return span <= period ? 1 : (span + period - 1) / period;
}

// Whether probing further could pace the halves any closer: it cannot once
// the best the thresholds could still turn out to be needs as many periods
// as the cautious leads do, and the cautious leads leave a window to send
// in that a late wake-up does not miss (or the brackets are as narrow as
// the camera's stamps can make them).
static int Enough(const Brackets *b, long long margin, long long period)
{
    if (b->newHi >= kNever || b->oldLo <= -kNever || b->newLo <= -kNever ||
        b->oldHi >= kNever)
        return 0;
    long long newLead, oldLead;
    Leads(b, margin, &newLead, &oldLead);
    long long m = Periods(newLead - oldLead, period);
    if (m != Periods(b->newLo - b->oldHi + 2 * margin, period))
        return 0;
    return m * period - (newLead - oldLead) >= kWindowUs ||
           (b->newHi - b->newLo <= kNarrowUs && b->oldHi - b->oldLo <= kNarrowUs);
}

int MeasureRig(const HalfReferences *refs, long long periodUs, long long jitterUs)
{
    Rig.measured = 0;
    Rig.periodUs = periodUs;
    Rig.jitterUs = jitterUs;
    if (!refs->distinct)
        return 0;
    unsigned char *frame = (unsigned char *)malloc(refs->frameSize);
    if (!frame)
        return 0;
    Brackets b = {-kNever, kNever, -kNever, kNever};
    // The references' own sendings were probes at leads nobody chose:
    // half 1's went out over half 0, half 0's over whatever was on screen.
    for (int h = 0; h < 2; h++) {
        const HalfArrival *a = &refs->arrival[h];
        for (int i = 0; i < a->n; i++) {
            HalfVerdict v;
            HalfCheckTiles(refs, &a->t[i], h, &v);
            // A frame the next one followed within half a period was
            // stamped late: its place is a period before the next's.
            long long l = a->afterUs[i];
            if (!v.only && i + 1 < a->n && a->afterUs[i + 1] - l < periodUs / 2)
                l = a->afterUs[i + 1] - periodUs;
            if (Observe(&b, l, &v, h == 1))
                break;
        }
    }
    long long margin = kLeadMarginUs + Rig.jitterUs, last = -1;
    int ok = 1;
    for (int i = 0; i < kProbes && ok && !Enough(&b, margin, Rig.periodUs); i++) {
        // Each probe halves the wider bracket (an open one first).
        long long newWidth = b.newHi >= kNever || b.newLo <= -kNever ? kNever : b.newHi - b.newLo;
        long long oldWidth = b.oldHi >= kNever || b.oldLo <= -kNever ? kNever : b.oldHi - b.oldLo;
        long long lead = newWidth >= oldWidth ? Mid(b.newLo, b.newHi, Rig.periodUs)
                                              : Mid(b.oldLo, b.oldHi, Rig.periodUs);
        ok = Probe(refs, frame, lead, Rig.periodUs, &last, &b);
    }
    free(frame);
    if (!ok || b.newHi >= kNever || b.oldLo <= -kNever)
        return 0;
    Leads(&b, margin, &Rig.newLeadUs, &Rig.oldLeadUs);
    Rig.measured = 1;
    return 1;
}
