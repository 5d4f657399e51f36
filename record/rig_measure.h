// Measuring the rig's timing (see rig_timing.h) from the camera's frames.
#ifndef LUMICOR_RIG_MEASURE_H
#define LUMICOR_RIG_MEASURE_H

#include "record/half_references.h"

// The period: from the shortest gap that two gaps in three are whole
// multiples of (frames lost on the way only lengthen gaps), the longest gap
// that fits every gap once late frames' pairs are allowed for, fitted
// through every stamp; and how far stamps stray from its grid. 0 with too
// few stamps. No period is shorter than shortestUs (0: no bound).
int MeasurePeriod(const long long *stamps, int n, long long shortestUs, long long *period,
                  long long *jitter);

// Fills Rig by probing, for a camera of this period and jitter (from
// MeasurePeriod), starting from what the references' own frames showed,
// and stopping once more probes could not pace the halves any closer.
// Either half may be on screen afterwards. 1 when measured.
int MeasureRig(const HalfReferences *refs, long long periodUs, long long jitterUs);

#endif
