// Measuring the rig's timing (see rig_timing.h) from the camera's frames.
#ifndef LUMICOR_RIG_MEASURE_H
#define LUMICOR_RIG_MEASURE_H

#include "record/feed/frames.h"
#include "record/picture/half_check.h"
#include "record/rig/rig_timing.h"

// Fills `rig` by probing, for a camera of this period and jitter (from
// MeasurePeriod), starting from what the references' own frames showed,
// and stopping once more probes could not pace the halves any closer.
// Either half may be on screen afterwards. 1 when measured. Each probe's
// first frame that shows its half wholly goes to `shown`.
int MeasureRig(RigTiming *rig, const HalfReferences *refs, long long periodUs,
               long long jitterUs, const ShownHalfSink *shown);

// Measures `rig` again, at the period it has, where a paced pass showed that
// its leads do not hold: from probes alone, since the references'
// arrivals it started from may be what misled it (a display that stalled
// while they were taken). 1 when measured.
int MeasureRigAgain(RigTiming *rig, const HalfReferences *refs);

#endif
