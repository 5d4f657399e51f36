// The odds of the probes: where a bracket's cautious end is expected to
// stand once sendings of given phases in the camera's period have cut it,
// as the threshold is as likely anywhere in the bracket as anywhere else.
// Pure arithmetic over the brackets; the probing (rig_measure.cpp) chooses
// by it.
#include "record/rig/lead_odds.h"

#include <stdlib.h>

#include "record/rig/rig_timing.h"
#include "record/sort_order.h"

// The lead to probe a bracket with: its middle, or half a period beyond
// its one known end, or a period when nothing is known yet.
long long LeadToProbe(long long lo, long long hi, long long period)
{
    if (lo <= -LEAD_OPEN && hi >= LEAD_OPEN)
        return period;
    if (lo <= -LEAD_OPEN)
        return hi - period / 2;
    if (hi >= LEAD_OPEN)
        return lo + period / 2;
    return (lo + hi) / 2;
}

long long Periods(long long span, long long period)
{
    return span <= period ? 1 : (span + period - 1) / period;
}

enum { kMostCuts = 64 };

// The ends the bracket [lo, hi] may be left with once it is cut at every
// lead of the given phases in the period, each cut landing `shift` from
// where it was aimed, and the chance of each, the threshold as likely
// anywhere in the bracket as anywhere else: the cut just beyond the
// threshold becomes the bracket's cautious end (hi, or lo when `low`).
// Returns how many; `chance` and `end` are room for kMostCuts + 1.
static int EndsAfter(long long lo, long long hi, const long long *phases, int n,
                     long long period, long long shift, int low, double *chance, double *end)
{
    if (hi <= lo) {
        chance[0] = 1;
        end[0] = (double)(low ? lo : hi);
        return 1;
    }
    long long cut[kMostCuts];
    int m = 0;
    for (int j = 0; j < n; j++) {
        long long phase = phases[j] + shift;
        for (long long x = lo + ((phase - lo) % period + period) % period;
             x < hi && m < kMostCuts; x += period)
            if (x > lo)
                cut[m++] = x;
    }
    qsort(cut, (size_t)m, sizeof *cut, CompareTimes);
    double from = (double)lo;
    for (int k = 0; k <= m; k++) {
        double to = k < m ? (double)cut[k] : (double)hi;
        chance[k] = (to - from) / (double)(hi - lo);
        end[k] = low ? from : to;
        from = to;
    }
    return m + 1;
}

// Where the cautious end of the bracket is expected to stand once cut.
static double EndAfter(long long lo, long long hi, const long long *phases, int n,
                       long long period, int low)
{
    double chance[kMostCuts + 1], end[kMostCuts + 1], sum = 0;
    int m = EndsAfter(lo, hi, phases, n, period, 0, low, chance, end);
    for (int k = 0; k < m; k++)
        sum += chance[k] * end[k];
    return sum;
}

// The span between the cautious leads the brackets are expected to leave
// once the sendings of these phases have tested them: what the pacing
// needs narrowed.
double SpanAfter(const LeadBrackets *b, const long long *phases, int n, long long period)
{
    return EndAfter(b->newLo, b->newHi, phases, n, period, 0) -
           EndAfter(b->oldLo, b->oldHi, phases, n, period, 1);
}

// How far the span between the cautious leads is expected to stand, once
// the sendings of these phases have tested the brackets, beyond the widest
// that leaves the pacing `roomUs` to send in at the fewest periods the
// brackets allow: below that, a narrower span gains the pacing
// nothing. Each cut is taken `stray` off its aim, the wrong way for the
// bracket it cuts: a frame lands up to that far from the grid.
double ExcessAfter(const LeadBrackets *b, const long long *phases, int n, long long period,
                   long long margin, long long stray, long long roomUs)
{
    double newChance[kMostCuts + 1], newEnd[kMostCuts + 1];
    double oldChance[kMostCuts + 1], oldEnd[kMostCuts + 1];
    int a = EndsAfter(b->newLo, b->newHi, phases, n, period, stray, 0, newChance, newEnd);
    int c = EndsAfter(b->oldLo, b->oldHi, phases, n, period, -stray, 1, oldChance, oldEnd);
    long long periods = Periods(b->newLo - b->oldHi + 2 * margin, period);
    double widest = (double)(periods * period - roomUs);
    double sum = 0;
    for (int i = 0; i < a; i++)
        for (int j = 0; j < c; j++) {
            double over = newEnd[i] - oldEnd[j] + 2 * margin - widest;
            if (over > 0)
                sum += newChance[i] * oldChance[j] * over;
        }
    return sum;
}

// The lead above the new bracket's low end at this phase of the period.
long long LeadAtPhase(const LeadBrackets *b, long long phase, long long period)
{
    long long lead = b->newLo + ((phase - b->newLo) % period + period) % period;
    return lead > b->newLo ? lead : lead + period;
}
