#include "record/rig/lead_brackets.h"

void LeadBracketsOpen(LeadBrackets *b, long long strayUs)
{
    b->newLo = b->oldLo = -LEAD_OPEN;
    b->newHi = b->oldHi = LEAD_OPEN;
    b->strayUs = strayUs;
    b->contradicted = 0;
    b->notShownCount = b->untouchedCount = 0;
}

static void Keep(long long *evidence, int *count, long long l)
{
    if (*count < LEAD_EVIDENCE)
        evidence[(*count)++] = l;
}

// A low end `lo` that met the high end `hi`: the longest lead of its
// evidence below `hi`, or an open end.
static long long FallBack(LeadBrackets *b, long long lo, long long hi, const long long *evidence,
                          int count)
{
    if (lo - hi > b->strayUs)
        b->contradicted = 1;
    lo = -LEAD_OPEN;
    for (int i = 0; i < count; i++)
        if (evidence[i] < hi && evidence[i] > lo)
            lo = evidence[i];
    return lo;
}

int ObserveLead(LeadBrackets *b, long long l, const HalfVerdict *v, int fromOtherHalf)
{
    int shown = v->only;
    if (shown) {
        if (l < b->newHi)
            b->newHi = l;
        if (l < b->oldHi && fromOtherHalf)
            b->oldHi = l;
    } else {
        Keep(b->notShown, &b->notShownCount, l);
        if (l > b->newLo)
            b->newLo = l;
        if (fromOtherHalf && v->none) {
            Keep(b->untouched, &b->untouchedCount, l);
            if (l > b->oldLo)
                b->oldLo = l;
        } else if (fromOtherHalf && l < b->oldHi) {
            b->oldHi = l;
        }
    }
    if (b->newLo >= b->newHi)
        b->newLo = FallBack(b, b->newLo, b->newHi, b->notShown, b->notShownCount);
    if (b->oldLo >= b->oldHi)
        b->oldLo = FallBack(b, b->oldLo, b->oldHi, b->untouched, b->untouchedCount);
    // No lead leaves a frame untouched that fills another: a frame that
    // showed none of its half as long after its sending as another showed
    // one wholly came late too.
    if (b->oldLo >= b->newHi)
        b->oldLo = FallBack(b, b->oldLo, b->newHi, b->untouched, b->untouchedCount);
    return shown;
}

void CautiousLeads(const LeadBrackets *b, long long margin, long long *newLead,
                   long long *oldLead)
{
    *newLead = b->newHi + margin;
    *oldLead = b->oldLo - margin;
}
