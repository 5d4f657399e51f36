// Measuring the rig's timing (see rig_timing.h) from the camera's frames.
#ifndef LUMICOR_RIG_MEASURE_H
#define LUMICOR_RIG_MEASURE_H

#include "record/half_references.h"

// The period as the median gap between stamps, and the largest stray from
// it among gaps of about one period. 0 with too few stamps.
int MeasurePeriod(const long long *stamps, int n, long long *period, long long *jitter);

// Fills Rig by probing, for a camera of this period and jitter (from
// MeasurePeriod); sends an even number of halves. 1 when measured.
int MeasureRig(const HalfReferences *refs, long long periodUs, long long jitterUs);

#endif
