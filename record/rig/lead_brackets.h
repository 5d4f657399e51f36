// The two thresholds the rig's probes look for (see rig_timing.h), each
// known to lie in a bracket that every frame of a sending may narrow: the
// least lead that fills a frame with the new half, in (newLo, newHi], and
// the greatest that leaves a frame wholly under the old one, in
// [oldLo, oldHi).
//
// A frame that shows something of a half proves that half was on screen by
// then; one that shows less than was sent proves nothing so firm: a display
// that stalled for a moment, or a host that stamped the frame late, makes a
// lead look too short that is long enough on a rig at rest, and a noisy
// sensor can miss a half that was there. So where two frames disagree, the
// one that saw the half holds, and the low end falls back to the longest
// lead that nothing contradicts; the other way round, one stalled moment
// would pace the halves a period or two further apart than the rig needs.
// And since no lead leaves a frame untouched that fills another, a frame
// that showed none of its half as long after its sending as another showed
// one wholly came late as well: the old bracket's low end falls back the
// same way. Either way the measurement was disturbed, so it says so, and
// the next recording measures again.
#ifndef LUMICOR_LEAD_BRACKETS_H
#define LUMICOR_LEAD_BRACKETS_H

#include "record/picture/half_fit.h"

// An open end of a bracket: no lead is ever this long.
#define LEAD_OPEN (1LL << 60)

// Enough for every frame a measurement looks at; beyond, a low end's
// evidence goes unkept and only the fall-back misses it.
enum { LEAD_EVIDENCE = 64 };

struct LeadBrackets {
    long long newLo, newHi;   // the new-half threshold lies in (newLo, newHi]
    long long oldLo, oldHi;   // the old-half threshold lies in [oldLo, oldHi)
    long long strayUs;        // frames that disagree by no more are the stamps' stray
    int contradicted;         // frames disagreed by more than that
    // The leads of the frames that did not show their half wholly, and of
    // those that showed nothing of it: what the low ends rest on.
    long long notShown[LEAD_EVIDENCE];
    int notShownCount;
    long long untouched[LEAD_EVIDENCE];
    int untouchedCount;
};

// Both brackets open at both ends, for stamps that stray up to strayUs.
void LeadBracketsOpen(LeadBrackets *b, long long strayUs);

// What one frame stamped `l` after a half was sent says: until the first
// frame that shows the half wholly, each narrows the brackets; that one
// ends what the sending has to say (1). Where the screen showed something
// else than the other half before, a frame tells nothing of the old lead.
int ObserveLead(LeadBrackets *b, long long l, const HalfVerdict *v, int fromOtherHalf);

// The leads the brackets allow at their cautious ends, `margin` beyond
// them: a half sent at least *newLead before a frame's stamp fills it, one
// sent at most *oldLead before leaves it untouched.
void CautiousLeads(const LeadBrackets *b, long long margin, long long *newLead,
                   long long *oldLead);

#endif
