// The odds of the probes' next cut of the lead brackets (lead_brackets.h):
// pure arithmetic in microseconds of the camera's clock.
#ifndef LUMICOR_LEAD_ODDS_H
#define LUMICOR_LEAD_ODDS_H

#include "record/rig/lead_brackets.h"

// The lead to probe a bracket [lo, hi] with: its middle, or half a period
// beyond its one known end, or a period when nothing is known yet.
long long LeadToProbe(long long lo, long long hi, long long period);

// The lead above the new bracket's low end at this phase of the period.
long long LeadAtPhase(const LeadBrackets *b, long long phase, long long period);

// The span between the cautious leads the brackets are expected to leave
// once sendings of these n phases have tested them.
double SpanAfter(const LeadBrackets *b, const long long *phases, int n, long long period);

// How far that span is expected to stand beyond the widest that leaves the
// pacing roomUs to send in at the fewest periods the brackets allow, each
// cut taken `stray` off its aim the wrong way, the cautious ends `margin`
// beyond the brackets'.
double ExcessAfter(const LeadBrackets *b, const long long *phases, int n, long long period,
                   long long margin, long long stray, long long roomUs);

#endif
