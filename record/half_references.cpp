#include "record/half_references.h"

#include <math.h>
#include <string.h>

#include "pattern/pattern.h"
#include "record/camera_frames.h"
#include "record/rig_timing.h"

// A half has settled when three frames in a row agree with each other as
// closely as the camera's noise lets any two frames agree, and show the
// half. The second half counts as shown once steady frames differ from the
// first's. The first counts as shown once its frames are steady and
// stamped later than any rig shows a half (the rig's own lead once
// measured). Before the rig is known that costs half a second, so the
// first half is taken as soon as steady frames differ from what the camera
// saw before it was sent; but what the screen showed before, a live view
// of a live view, can change by itself at any time, so that picture is
// only provisional, until the rig's probes have seen the halves come back
// to their pictures.
// Agreement is judged on ratios of tile distances, so no grey level is
// fixed here: the camera's noise is whatever the settled frames show.
static const double kSteady = 1.6;     // distances this close are the same noise
static const double kChanged = 5.0;    // a change stands this far above the noise
static const int kSettleFrames = 3;
static const long long kSettleBoundUs = 1500000;
// What a display and camera show this long after a half was sent is that
// half, on any rig this program can pace; once the rig is measured, its
// own lead says it.
static const long long kShownUs = 500000;
// A band's share must be known to this standard error, so that 1.5% of
// the other half stands out; where the camera's noise and the halves'
// contrast do not allow that, one band for the whole frame known to 1%
// still tells a frame of 3.5% of the other half, and is better than none.
static const double kShareError = 0.004;
static const double kCoarseShareError = 0.01;
// Never trust a noise smaller than 8-bit tile means can show.
static const double kNoiseFloor = 0.05;

struct Settling {
    FrameTiles t[kSettleFrames];   // the last frames, newest last
    long long stamp[kSettleFrames];
    int n;
};

// Reads frames stamped after `sent` until the last three agree, and either
// differ from `differFrom` (when given) or were all stamped at least
// `shownUs` after the sending (when > 0). Their mean goes to `out`, their
// noise (one tile value in one frame) to *noise, and to *late whether they
// were that late. 1 when it settled within the bound.
static int Settle(HalfReferences *refs, long long sent, const FrameTiles *differFrom,
                  long long shownUs, unsigned char *frame, FrameTiles *out, double *noise,
                  int *late, HalfArrival *arrival, long long *stamps, int maxStamps,
                  int *count)
{
    Settling s;
    s.n = 0;
    arrival->n = 0;
    while (CameraNow() - sent < kSettleBoundUs) {
        long long stamp = NextFrame(-1, frame);
        if (stamp < 0) {
            refs->starved = 1;
            return 0;
        }
        if (*count < maxStamps)
            stamps[(*count)++] = stamp;
        if (stamp <= sent)
            continue;
        if (s.n == kSettleFrames) {
            memmove(&s.t[0], &s.t[1], sizeof s.t[0] * (kSettleFrames - 1));
            memmove(&s.stamp[0], &s.stamp[1], sizeof s.stamp[0] * (kSettleFrames - 1));
            s.n--;
        }
        TileMeans(frame, refs->width, refs->height, &s.t[s.n]);
        if (arrival->n < HALF_ARRIVAL_FRAMES) {
            arrival->afterUs[arrival->n] = stamp - sent;
            arrival->t[arrival->n++] = s.t[s.n];
        }
        s.stamp[s.n++] = stamp;
        if (s.n < kSettleFrames)
            continue;
        double d01 = TileDistance(&s.t[0], &s.t[1]);
        double d12 = TileDistance(&s.t[1], &s.t[2]);
        double d02 = TileDistance(&s.t[0], &s.t[2]);
        double lo = d01 < d12 ? d01 : d12, hi = d01 < d12 ? d12 : d01;
        if (lo < kNoiseFloor)
            lo = kNoiseFloor;
        if (hi > kSteady * lo || d02 > kSteady * hi + kNoiseFloor)
            continue;
        *late = shownUs > 0 && s.stamp[0] - sent >= shownUs;
        if (!*late && !(differFrom && TileDistance(differFrom, &s.t[0]) >= kChanged * hi))
            continue;
        for (int i = 0; i < TILE_VALUES; i++)
            out->v[i] = (s.t[0].v[i] + s.t[1].v[i] + s.t[2].v[i]) / 3.0f;
        // A distance is the noise of two frames' difference, sqrt(2) times
        // one frame's.
        *noise = (d01 + d12) / 2 / M_SQRT2;
        if (*noise < kNoiseFloor)
            *noise = kNoiseFloor;
        return 1;
    }
    return 0;
}

int TakeHalfReferences(HalfReferences *refs, int sure, unsigned char *frame, long long *stamps,
                       int maxStamps)
{
    int count = 0, late = 0;
    refs->distinct = 0;
    refs->starved = 0;
    refs->provisional = 0;
    memset(&refs->bands, 0, sizeof refs->bands);
    double noise[2] = {0, 0};
    long long shown = Rig.measured ? Rig.newLeadUs + Rig.jitterUs : kShownUs;
    // Once the rig is known, half 1 comes first: the recording starts with
    // half 0, which is then on screen already.
    int first = Rig.measured ? 1 : 0;
    // What the camera sees before the first half goes out, to tell its
    // arrival by: a fresh frame, not one that waited in the queue.
    FrameTiles before;
    int quick = !Rig.measured && !sure;
    if (quick) {
        DropQueuedFrames();
        quick = NextFrame(-1, frame) >= 0;
    }
    if (quick)
        TileMeans(frame, refs->width, refs->height, &before);
    PatternPhase = first;
    long long sent = SendHalf();
    if (!Settle(refs, sent, quick ? &before : NULL, shown, frame, &refs->half[first],
                &noise[0], &late, &refs->arrival[first], stamps, maxStamps, &count))
        return count;
    refs->provisional = !late;
    sent = SendHalf();
    if (!Settle(refs, sent, &refs->half[first], 0, frame, &refs->half[1 - first], &noise[1],
                &late, &refs->arrival[1 - first], stamps, maxStamps, &count))
        return count;
    // A reference is the mean of kSettleFrames frames: its noise is one
    // frame's over their square root.
    double n = noise[0] > noise[1] ? noise[0] : noise[1];
    double refNoise = n / sqrt((double)kSettleFrames);
    refs->distinct = HalfBandsMake(&refs->half[0], &refs->half[1], n, refNoise, kShareError,
                                   &refs->bands) ||
                     HalfBandsMake(&refs->half[0], &refs->half[1], n, refNoise,
                                   kCoarseShareError, &refs->bands);
    return count;
}

void HalfCheck(const HalfReferences *refs, const unsigned char *f, int h, HalfVerdict *v)
{
    if (!refs->distinct) {
        v->least = v->most = -1;
        v->only = v->none = v->fits = 0;
        return;
    }
    FrameTiles t;
    TileMeans(f, refs->width, refs->height, &t);
    HalfJudge(&t, &refs->half[h], &refs->half[1 - h], &refs->bands, HALF_BLEND_TOLERANCE, v);
}
