#include "record/half_references.h"

#include <string.h>

#include "record/camera_frames.h"

// A half has settled when three frames in a row agree with each other as
// closely as the camera's noise lets any two frames agree, and differ from
// the picture before it was sent. Agreement is judged on ratios of tile
// distances, so no grey level is fixed here: the camera's noise is whatever
// the settled frames show.
static const double kSteady = 1.6;     // distances this close are the same noise
static const double kChanged = 5.0;    // a change stands this far above the noise
static const int kSettleFrames = 3;
static const long long kSettleBoundUs = 1500000;
// What a display and camera show this long after a half was sent is that
// half, on any rig this program can pace: the first half may have been on
// screen already (the window still showing it, or a live view of it).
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
    int n;
};

// Reads frames stamped after `sent` until the last three agree and differ
// from `before` (when given) by more than the noise and than `unrest`, how
// far the picture before moved by itself. When the half `mayBeShown` already, steady
// frames from kShownUs on will do without a change. Their mean goes to
// `out`, their noise (one tile value in one frame) to *noise. 1 when it
// settled within the bound.
static int Settle(HalfReferences *refs, long long sent, const FrameTiles *before,
                  double unrest, int mayBeShown,
                  unsigned char *frame, FrameTiles *out, double *noise, long long *stamps,
                  int maxStamps, int *count)
{
    Settling s;
    s.n = 0;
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
            s.n--;
        }
        TileMeans(frame, refs->width, refs->height, &s.t[s.n++]);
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
        // A change stands out of the noise, and out of whatever moved on
        // the screen before (a live view of a live view never stands still).
        double still = hi > unrest ? hi : unrest;
        if (before &&
            TileDistance(before, &s.t[2]) < kChanged * (still > kNoiseFloor ? still : kNoiseFloor) &&
            !(mayBeShown && stamp - sent >= kShownUs))
            continue;
        for (int i = 0; i < TILE_VALUES; i++)
            out->v[i] = (s.t[0].v[i] + s.t[1].v[i] + s.t[2].v[i]) / 3.0f;
        // A distance is the noise of two frames' difference.
        *noise = (d01 + d12) / 2 / 1.41421356;
        if (*noise < kNoiseFloor)
            *noise = kNoiseFloor;
        return 1;
    }
    return 0;
}

int TakeHalfReferences(HalfReferences *refs, unsigned char *frame, long long *stamps,
                       int maxStamps)
{
    int count = 0;
    refs->distinct = 0;
    refs->starved = 0;
    memset(&refs->bands, 0, sizeof refs->bands);
    // What the camera sees now: the first half shows as a change, unless it
    // was on screen already.
    DropQueuedFrames();
    FrameTiles before, earlier;
    int seen = NextFrame(-1, frame) >= 0;
    if (seen)
        TileMeans(frame, refs->width, refs->height, &earlier);
    seen = seen && NextFrame(-1, frame) >= 0;
    if (seen)
        TileMeans(frame, refs->width, refs->height, &before);
    double unrest = seen ? TileDistance(&earlier, &before) : 0;
    double noise[2] = {0, 0};
    long long sent = SendHalf();
    int ok = Settle(refs, sent, seen ? &before : NULL, unrest, 1, frame, &refs->half[0],
                    &noise[0], stamps, maxStamps, &count);
    // A first half that never showed leaves nothing to tell the second from.
    if (!ok)
        return count;
    sent = SendHalf();
    if (!Settle(refs, sent, &refs->half[0], 0, 0, frame, &refs->half[1], &noise[1], stamps, maxStamps,
                &count))
        return count;
    double n = noise[0] > noise[1] ? noise[0] : noise[1];
    refs->distinct = HalfBandsMake(&refs->half[0], &refs->half[1], n, n / 1.7320508,
                                   kShareError, &refs->bands) ||
                     HalfBandsMake(&refs->half[0], &refs->half[1], n, n / 1.7320508,
                                   kCoarseShareError, &refs->bands);
    return count;
}

void HalfCheck(const HalfReferences *refs, const unsigned char *f, int h, HalfVerdict *v)
{
    if (!refs->distinct) {
        v->least = v->most = -1;
        v->only = v->none = 0;
        return;
    }
    FrameTiles t;
    TileMeans(f, refs->width, refs->height, &t);
    HalfJudge(&t, &refs->half[h], &refs->half[1 - h], &refs->bands, HALF_BLEND_TOLERANCE, v);
}
