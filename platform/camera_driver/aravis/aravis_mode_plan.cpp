#include "platform/camera_driver/aravis/aravis_mode_plan.h"

#include "platform/camera_driver/camera_claims.h"
#include "platform/camera_driver/frame_scaler.h"

#include <cmath>

namespace {

typedef long long i64;

bool Present(const ArvRange *r) { return r->hi >= r->lo; }

i64 Step(const ArvRange *r) { return r->inc > 0 ? r->inc : 1; }

// Floor and ceiling of a / b for b > 0, whatever a's sign.
i64 FloorDiv(i64 a, i64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
i64 CeilDiv(i64 a, i64 b) { return -FloorDiv(-a, b); }

// The values of a range that a region may use: anchor + k * step for k
// with the value in [lo, hi]. With `even`, only the even ones, which on an
// odd increment are every other value and on an even one all or none.
struct Grid {
    i64 anchor, step, lo, hi;
};

bool GridOf(const ArvRange *r, bool even, Grid *g) {
    g->anchor = r->lo;
    g->step = Step(r);
    g->lo = r->lo;
    g->hi = r->hi;
    if (!even) return g->lo <= g->hi;
    if (g->anchor % 2 != 0) {
        if (g->step % 2 == 0) return false;
        g->anchor += g->step;
    }
    if (g->step % 2 != 0) g->step *= 2;
    return g->anchor <= g->hi;
}

// The grid value nearest v within [lo, hi] (and the grid's own bounds),
// the lower of two as near; false when there is none.
bool Nearest(const Grid *g, i64 v, i64 lo, i64 hi, i64 *out) {
    if (lo < g->lo) lo = g->lo;
    if (hi > g->hi) hi = g->hi;
    if (lo > hi) return false;
    i64 first = CeilDiv(lo - g->anchor, g->step), last = FloorDiv(hi - g->anchor, g->step);
    if (first > last) return false;
    i64 k = FloorDiv(v - g->anchor, g->step);
    if (v - (g->anchor + k * g->step) > g->anchor + (k + 1) * g->step - v) k++;
    k = k < first ? first : k > last ? last : k;
    *out = g->anchor + k * g->step;
    return true;
}

// The largest grid value not above v; the grid's smallest when v is below
// it; -1 when the grid is empty.
i64 Down(const ArvRange *r, i64 v, bool even) {
    Grid g;
    if (!GridOf(r, even, &g)) return -1;
    i64 last = FloorDiv(g.hi - g.anchor, g.step), k = FloorDiv(v - g.anchor, g.step);
    k = k < 0 ? 0 : k > last ? last : k;
    return g.anchor + k * g.step;
}

bool OnGrid(const ArvRange *r, i64 v) {
    return v >= r->lo && v <= r->hi && (v - r->lo) % Step(r) == 0;
}

// The window's part of one axis, in binned pixels: [*lo, *hi), the binned
// pixels wholly within the sensor's centred 4:3 part. The part is
// num0 / den .. num1 / den sensor pixels; a binned pixel i covers sensor
// pixels i * factor .. (i + 1) * factor.
void PartOf(i64 num0, i64 num1, i64 den, i64 factor, i64 binnedSize, i64 *lo, i64 *hi) {
    *lo = CeilDiv(num0, den * factor);
    *hi = FloorDiv(num1, den * factor);
    if (*lo < 0) *lo = 0;
    if (*hi > binnedSize) *hi = binnedSize;
}

// One axis of the region: its size on the size grid, at most `want` and
// no more than the part holds, and its offset nearest centring it in the
// part. Without offsets, the whole binned axis from 0.
bool Axis(i64 binned, i64 want, i64 partLo, i64 partHi, const ArvRange *size,
          const ArvRange *offset, bool evenSize, bool evenOffset, int *at, int *length) {
    if (!Present(offset)) {
        i64 s = Down(size, binned, evenSize);
        if (s < 1 || s > binned) return false;
        *at = 0;
        *length = (int)s;
        return true;
    }
    Grid g;
    if (!GridOf(offset, evenOffset, &g)) return false;
    i64 room = partHi - partLo;
    i64 s = Down(size, want < room ? want : room, evenSize);
    if (s < 1 || s > binned) return false;
    i64 x;
    // A grid step wider than the part's slack fits no offset: a smaller
    // size by that much leaves room for one.
    if (!Nearest(&g, partLo + (room - s) / 2, partLo, partHi - s, &x)) {
        i64 smaller = Down(size, room - (g.step - 1), evenSize);
        if (smaller >= 1 && smaller <= s && Nearest(&g, partLo + (room - smaller) / 2, partLo,
                                                    partHi - smaller, &x))
            s = smaller;
        else if (!Nearest(&g, partLo + (room - s) / 2, 0, binned - s, &x))
            return false;
    }
    *at = (int)x;
    *length = (int)s;
    return true;
}

i64 Clamp(i64 v) { return v < 0 ? 0 : v > (i64)kArvMostSide ? (i64)kArvMostSide : v; }

}  // namespace

int ArvTrustRange(long long lo, long long hi, long long inc, int least, ArvRange *r) {
    *r = ArvRange{1, 0, 1};
    int changed = 0;
    if (inc < 1) {
        inc = 1;
        changed = 1;
    }
    if (hi < lo) return -1;
    if (inc > kArvMostSide) {
        inc = kArvMostSide;
        changed = 1;
    }
    // The first value on the stated grid at or above `least`: far below
    // it, the grid's phase is all that is left of the claim.
    if (lo < least) {
        changed = 1;
        if (lo < -((i64)1 << 62)) lo = least;  // beyond any grid worth keeping
        else lo += CeilDiv((i64)least - lo, inc) * inc;
    }
    if (hi > kArvMostSide) {
        hi = kArvMostSide;
        changed = 1;
    }
    if (lo > hi) return -1;
    r->lo = (int)lo;
    r->hi = (int)(lo + (hi - lo) / inc * inc);
    r->inc = (int)inc;
    return changed;
}

int ArvPlanRegion(int sensorW, int sensorH, int factor, const ArvRange *width,
                  const ArvRange *height, const ArvRange *offsetX, const ArvRange *offsetY,
                  ArvRegionNeeds needs, ArvRegion *r) {
    i64 sw = Clamp(sensorW), sh = Clamp(sensorH), k = factor > 0 ? factor : 1;
    i64 bw = sw / k, bh = sh / k;
    if (bw < 1 || bh < 1) return -1;
    // The sensor's centred 4:3 part, in sixths (a side of 4h/3 from
    // (3w - 4h) / 6) or eighths of a pixel: exact, as the window fills it.
    i64 x0 = 0, x1 = sw * 6, xd = 6, y0 = 0, y1 = sh * 8, yd = 8;
    if (sw * 3 > sh * 4) {
        x0 = 3 * sw - 4 * sh;
        x1 = 3 * sw + 4 * sh;
    } else {
        y0 = 4 * sh - 3 * sw;
        y1 = 4 * sh + 3 * sw;
    }
    i64 xLo, xHi, yLo, yHi;
    PartOf(x0, x1, xd, k, bw, &xLo, &xHi);
    PartOf(y0, y1, yd, k, bh, &yLo, &yHi);
    int cx, cy, cw, ch;
    FrameCentred43((int)bw, (int)bh, &cx, &cy, &cw, &ch);
    if (!Axis(bw, cw, xLo, xHi, width, offsetX, needs.evenWidth != 0, needs.evenOffsets != 0,
              &r->x, &r->width) ||
        !Axis(bh, ch, yLo, yHi, height, offsetY, needs.evenHeight != 0, needs.evenOffsets != 0,
              &r->y, &r->height))
        return -1;
    return 0;
}

int ArvPlanFactor(const ArvFactors *f, int sensorW, int sensorH, int wantW, int wantH) {
    if (!Present(&f->horizontal) || !Present(&f->vertical) || wantW < 1 || wantH < 1) return 1;
    // A factor above sensor / want cannot leave want: the loop runs at
    // most over the factors that can, a few hundred on the largest sensor.
    i64 sw = Clamp(sensorW), sh = Clamp(sensorH);
    i64 most = f->horizontal.hi < f->vertical.hi ? f->horizontal.hi : f->vertical.hi;
    if (most > sw / wantW) most = sw / wantW;
    if (most > sh / wantH) most = sh / wantH;
    for (i64 k = most; k > 1; k--) {
        if (!OnGrid(&f->horizontal, k) || !OnGrid(&f->vertical, k)) continue;
        int x, y, w, h;
        FrameCentred43((int)(sw / k), (int)(sh / k), &x, &y, &w, &h);
        if (w >= wantW && h >= wantH) return (int)k;
    }
    return 1;
}

int ArvFactorListed(const ArvFactors *f, int k) {
    return Present(&f->horizontal) && Present(&f->vertical) && OnGrid(&f->horizontal, k) &&
           OnGrid(&f->vertical, k);
}

int ArvTrustRates(double *lo, double *hi) {
    double statedLo = *lo, statedHi = *hi;
    if (!std::isfinite(*lo) || *lo < CLAIM_SLOWEST_FPS) *lo = CLAIM_SLOWEST_FPS;
    if (!std::isfinite(*hi) || *hi > CLAIM_FASTEST_FPS) *hi = CLAIM_FASTEST_FPS;
    // NaN compares false: an end that is no number is said as such.
    bool asStated = statedLo == *lo && statedHi == *hi;
    bool any = *hi >= *lo && statedHi >= CLAIM_SLOWEST_FPS && statedLo <= CLAIM_FASTEST_FPS &&
               statedHi >= statedLo;
    if (!any)
        SayClaimOnce("aravis: the camera says its frame rate runs from %g to %g frames/s; "
                     "no rate of it can be true, so it is not set", statedLo, statedHi);
    else if (!asStated)
        SayClaimOnce("aravis: the camera says its frame rate runs from %g to %g frames/s; "
                     "taken as %g to %g", statedLo, statedHi, *lo, *hi);
    return any ? 1 : 0;
}
