// Evidence of the display's refreshes as a pacing two periods apart leaves
// it on a virtual rig, judged by the rig's truth: shared by the refresh
// fit's test and its benchmark, so both fit the same kind of frames.
#ifndef LUMICOR_TESTS_RIG_SIM_PACED_SENDINGS_H
#define LUMICOR_TESTS_RIG_SIM_PACED_SENDINGS_H

#include <math.h>
#include <stdint.h>

#include "record/rig/refresh_lattice.h"
#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_timeline.h"

static inline long long Us(int64_t ns) { return (long long)(ns / 1000); }

// What frame k shows of a half sent at sentNs, by the rig's truth.
static inline int Shown(const RigSettings *s, int64_t k, int64_t sentNs)
{
    int64_t lo, hi, at = RigShownNs(s, sentNs);
    RigFrameWindowNs(s, k, &lo, &hi);
    return at <= lo ? REFRESH_WHOLE : at >= hi ? REFRESH_NONE : REFRESH_PART;
}

// Sendings as a pacing two periods apart makes them, over `frames` frames
// from frame `first`: each after frame k's view of the screen has ended
// and a refresh before frame k + 2's begins, anywhere between (the golden
// ratio's sequence), each judged on those two frames and the one between.
static inline void AddSendings(const RigSettings *s, int64_t first, int frames,
                               RefreshEvidence *e)
{
    double refresh = 1e6 / s->display.refreshHz;
    int64_t delay = (int64_t)llround(s->display.panelDelayMs * 1e6);
    for (int i = 0; i + 2 < frames; i += 2) {
        int64_t k = first + i, lo, hi, end, start;
        RigFrameWindowNs(s, k, &lo, &end);
        RigFrameWindowNs(s, k + 2, &start, &hi);
        double from = (double)(end - delay), to = (double)(start - delay) - refresh * 1000;
        int64_t sent = (int64_t)(from + fmod(i * 0.6180339887498949, 1.0) * (to - from));
        for (int j = 0; j < 3; j++)
            RefreshEvidenceAdd(e, Us(sent), Us(RigFrameStampNs(s, k + j)), Shown(s, k + j, sent),
                               refresh);
    }
}

#endif
