/*
 * Keeps a time-ordered list of what the screen showed and works out from it how much of each scene
 * every row of a camera frame saw. RigScreenInit has to come first, since the lookups rely on its
 * entry that stands since forever; RigScreenShow then edits the list's end. RigRowShares splits
 * one row's exposure among the changes, and the whole-frame and per-band results are both built
 * from it.
 */
#include "tools/rig_sim/rig_truth.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "tools/rig_sim/rig_timeline.h"

void RigScreenInit(RigScreen *screen, int scene)
{
    screen->changes.clear();
    screen->changes.push_back(RigChange{INT64_MIN, scene});
}

void RigScreenShow(RigScreen *screen, int64_t shownNs, int scene)
{
    std::vector<RigChange> &c = screen->changes;
    // The first entry is never popped, so a change is in force at any time asked for.
    while (c.size() > 1 && c.back().shownNs >= shownNs)
        c.pop_back();
    // Neighbouring entries thus differ in scene, so a row that saw one scene alone gets its exact
    // 1 and not a rounded sum.
    if (c.back().scene != scene)
        c.push_back(RigChange{shownNs, scene});
}

// The index of the change in force at t (t as a double: rows look at
// fractions of a nanosecond).
static size_t InForce(const RigScreen *screen, double t)
{
    const std::vector<RigChange> &c = screen->changes;
    size_t lo = 0, hi = c.size();   // c[lo] in force; c[hi] not yet
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if ((double)c[mid].shownNs <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

int RigScreenSceneAt(const RigScreen *screen, int64_t t)
{
    return screen->changes[InForce(screen, (double)t)].scene;
}

void RigRowShares(const RigSettings *s, const RigScreen *screen, int64_t k, int row,
                  double share[RIG_SCENES])
{
    for (int i = 0; i < RIG_SCENES; i++)
        share[i] = 0;
    const std::vector<RigChange> &c = screen->changes;
    double from = (double)RigFrameStartNs(s, k) + RigRowOffsetNs(s, row);
    double length = (double)llround(s->camera.exposureMs * 1e6), to = from + length;
    size_t i = InForce(screen, from);
    // A row whose window one change holds wholly saw that scene alone,
    // exactly; an empty window, what was shown at its start.
    if (length <= 0 || i + 1 == c.size() || (double)c[i + 1].shownNs >= to) {
        share[c[i].scene] = 1.0;
        return;
    }
    // A 10 ms window with a change 4 ms in gives the old scene 0.4 and the new one 0.6.
    for (double at = from; i < c.size() && at < to; i++) {
        double until = i + 1 < c.size() ? std::min(to, (double)c[i + 1].shownNs) : to;
        share[c[i].scene] += (until - at) / length;
        at = until;
    }
}

void RigTruthOf(const RigSettings *s, const RigScreen *screen, int64_t k, RigFrameTruth *t)
{
    for (int i = 0; i < RIG_SCENES; i++) {
        t->least[i] = 1.0;
        t->mean[i] = 0.0;
    }
    for (int r = 0; r < s->height; r++) {
        double share[RIG_SCENES];
        RigRowShares(s, screen, k, r, share);
        for (int i = 0; i < RIG_SCENES; i++) {
            t->least[i] = std::min(t->least[i], share[i]);
            t->mean[i] += share[i] / s->height;
        }
    }
    t->only = -1;
    // The exact comparison holds because RigRowShares assigns 1.0 outright to unmixed rows.
    for (int i = 0; i < RIG_SCENES; i++)
        if (t->least[i] == 1.0)
            t->only = i;
}

void RigBandShares(const RigSettings *s, const RigScreen *screen, int64_t k, int bands,
                   double *shares)
{
    memset(shares, 0, sizeof *shares * bands * RIG_SCENES);
    std::vector<int> rows(bands, 0);
    for (int r = 0; r < s->height; r++) {
        // With 100 rows in 12 bands, row 8 falls in band 0 and row 9 in band 1; bands can differ
        // by a row, hence the count.
        int b = (int)((long long)r * bands / s->height);
        double share[RIG_SCENES];
        RigRowShares(s, screen, k, r, share);
        for (int i = 0; i < RIG_SCENES; i++)
            shares[b * RIG_SCENES + i] += share[i];
        rows[b]++;
    }
    // A band without rows, as when bands outnumber rows, stays zero.
    for (int b = 0; b < bands; b++)
        for (int i = 0; i < RIG_SCENES && rows[b]; i++)
            shares[b * RIG_SCENES + i] /= rows[b];
}
