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
#include "record/half_references.h"
#include "record/rig_measure.h"

RigTiming Rig;

static const int kProbes = 10;            // even: the halves' order is kept
static const long long kProbeBoundUs = 1500000;
static const long long kNever = 1LL << 60;

static int CompareStamps(const void *a, const void *b)
{
    long long x = *(const long long *)a, y = *(const long long *)b;
    return x < y ? -1 : x > y;
}

int MeasurePeriod(const long long *stamps, int n, long long *period, long long *jitter)
{
    if (n < 4)
        return 0;
    long long *gaps = (long long *)malloc(sizeof *gaps * (size_t)(n - 1));
    if (!gaps)
        return 0;
    int g = 0;
    for (int i = 1; i < n; i++)
        if (stamps[i] > stamps[i - 1])
            gaps[g++] = stamps[i] - stamps[i - 1];
    if (g < 3) {
        free(gaps);
        return 0;
    }
    qsort(gaps, (size_t)g, sizeof *gaps, CompareStamps);
    // Most gaps are one period; lost frames make a few two or more. The
    // stray is taken at the 90th percentile of the one-period gaps: one
    // late wake-up of a driver must not widen every margin for good.
    long long median = gaps[g / 2];
    int m = 0;
    for (int i = 0; i < g; i++)
        if (gaps[i] < median * 3 / 2)
            gaps[m++] = llabs(gaps[i] - median);
    qsort(gaps, (size_t)m, sizeof *gaps, CompareStamps);
    long long worst = m > 0 ? gaps[(m * 9) / 10 < m ? (m * 9) / 10 : m - 1] : 0;
    free(gaps);
    if (median <= 0)
        return 0;
    // The median is only as good as one gap; a straight line through every
    // stamp, each at its whole number of periods from the first, is as good
    // as the whole span, so targets many frames ahead stay on the grid.
    double sn = 0, st = 0, snn = 0, snt = 0;
    for (int i = 0; i < n; i++) {
        double k = (double)llround((double)(stamps[i] - stamps[0]) / (double)median);
        double t = (double)(stamps[i] - stamps[0]);
        sn += k;
        st += t;
        snn += k * k;
        snt += k * t;
    }
    double den = n * snn - sn * sn;
    double slope = den > 0 ? (n * snt - sn * st) / den : (double)median;
    *period = slope > median / 2 && slope < median * 3 / 2 ? llround(slope) : median;
    *jitter = worst;
    return 1;
}

struct Brackets {
    long long newLo, newHi;   // the new-half threshold lies in (newLo, newHi]
    long long oldLo, oldHi;   // the old-half threshold lies in [oldLo, oldHi)
};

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

// One probe: the next half goes out `lead` before a frame the camera will
// deliver; every frame up to the second that shows the new half wholly
// narrows the brackets. It always sends exactly one half. 0 when the camera
// never showed the new half.
static int Probe(const HalfReferences *refs, unsigned char *frame, long long lead,
                 long long period, Brackets *b)
{
    int newHalf = PatternPhase;
    long long anchor = NextFrame(-1, NULL);
    if (anchor < 0) {
        SendHalf();
        return 0;
    }
    long long target = anchor;
    while (target - lead < CameraNow() + 3000)
        target += period;
    WaitUntil(target - lead, NULL, NULL);
    long long sent = SendHalf();
    int fullyNew = 0;
    while (fullyNew < 2 && CameraNow() - sent < kProbeBoundUs) {
        long long stamp = NextFrame(-1, frame);
        if (stamp < 0)
            return 0;
        long long l = stamp - sent;
        HalfVerdict v;
        HalfCheck(refs, frame, newHalf, &v);
        if (v.only) {
            fullyNew++;
            if (l < b->newHi)
                b->newHi = l;
        } else if (l > b->newLo && fullyNew == 0) {
            // Once the half showed whole it stays on screen: a later frame
            // that seems not to show it was misread, and must not push the
            // lead out for good.
            b->newLo = l;
        }
        if (v.none) {
            // The same holds here: after the half showed whole, a frame that
            // seems to hold none of it was misread, and would let the next
            // half go out too early for good.
            if (l > b->oldLo && fullyNew == 0)
                b->oldLo = l;
        } else if (l < b->oldHi) {
            b->oldHi = l;
        }
    }
    return fullyNew == 2;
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
    int ok = 1;
    for (int i = 0; i < kProbes; i++) {
        // Odd probes aim at the new-half threshold, even ones at the old.
        long long lead = i % 2 ? Mid(b.newLo, b.newHi, Rig.periodUs)
                               : Mid(b.oldLo, b.oldHi, Rig.periodUs);
        // Once one probe finds nothing, the rest only send their halves, so
        // the count stays even.
        if (!ok)
            SendHalf();
        else if (!Probe(refs, frame, lead, Rig.periodUs, &b))
            ok = 0;
    }
    free(frame);
    if (!ok || b.newHi >= kNever || b.oldLo <= -kNever)
        return 0;
    // Where stray stamps made the brackets cross, take the cautious end.
    long long margin = 1000 + Rig.jitterUs;
    Rig.newLeadUs = (b.newHi > b.newLo ? b.newHi : b.newLo) + margin;
    Rig.oldLeadUs = (b.oldLo < b.oldHi ? b.oldLo : b.oldHi) - margin;
    Rig.measured = 1;
    return 1;
}
