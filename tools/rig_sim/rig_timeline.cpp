#include "tools/rig_sim/rig_timeline.h"

#include <math.h>

#include "platform/camera_model/window_watcher.h"

static int64_t Ns(double ms) { return (int64_t)llround(ms * 1e6); }

// splitmix64's finaliser: the rig's seed and a frame's index give one draw.
static uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A frame's index as the link and the noise see it: rigs with other seeds
// lose other frames.
static int64_t Seeded(const RigSettings *s, int64_t k)
{
    return k + (int64_t)(Mix(s->seed) >> 24);
}

// Whole nanoseconds, as the camera model's sensor counts them.
double RigPeriodNs(const RigSettings *s)
{
    return (double)Ns(1000.0 / s->camera.framesPerSecond * (1.0 + s->camera.clockPpm / 1e6));
}

int64_t RigFrameStartNs(const RigSettings *s, int64_t k)
{
    double u = (double)(Mix((uint64_t)Seeded(s, k) ^ 0x6A177E5ull) >> 11) / (double)(1ull << 53);
    double jitter = (2.0 * u - 1.0) * s->camera.jitterMs * 1e6;
    return Ns(s->camera.firstStartMs) + k * (int64_t)RigPeriodNs(s) + (int64_t)llround(jitter);
}

int64_t RigFrameDeliveryNs(const RigSettings *s, int64_t k)
{
    const RigCamera *c = &s->camera;
    double readout = c->readoutMs > c->rollingMs ? c->readoutMs : c->rollingMs;
    return RigFrameStartNs(s, k) + Ns(c->exposureMs) + Ns(readout);
}

LinkFate RigFrameFate(const RigSettings *s, int64_t k)
{
    return LinkFaultsFate(&s->camera.link, Seeded(s, k));
}

int64_t RigFrameArrivalNs(const RigSettings *s, int64_t k)
{
    int64_t delivery = RigFrameDeliveryNs(s, k);
    if (RigFrameFate(s, k) != kLinkLate)
        return delivery;
    return delivery + LinkFaultsLateNs(Seeded(s, k), (int64_t)RigPeriodNs(s));
}

int64_t RigFrameStampNs(const RigSettings *s, int64_t k)
{
    return RigFrameArrivalNs(s, k) - Ns(s->camera.stampEarlyMs);
}

double RigRowOffsetNs(const RigSettings *s, int row)
{
    if (s->height <= 0)
        return 0;
    return (double)row * (s->camera.rollingMs - s->display.scanoutMs) * 1e6 / s->height;
}

void RigFrameWindowNs(const RigSettings *s, int64_t k, int64_t *lo, int64_t *hi)
{
    double last = RigRowOffsetNs(s, s->height - 1);
    int64_t start = RigFrameStartNs(s, k);
    *lo = start + (int64_t)floor(last < 0 ? last : 0);
    *hi = start + (int64_t)ceil(last > 0 ? last : 0) + Ns(s->camera.exposureMs);
}

static DisplayTiming Timing(const RigSettings *s)
{
    const RigDisplay *d = &s->display;
    DisplayTiming t;
    t.refreshNs = Ns(1000.0 / d->refreshHz);
    t.phaseNs = Ns(s->camera.firstStartMs) + Ns(d->phaseMs);
    t.latencyNs = Ns(d->panelDelayMs) + d->compositorFrames * t.refreshNs;
    t.stallNs = Ns(d->stallMs);
    t.stallEveryNs = Ns(d->stallEveryMs);
    return t;
}

int64_t RigShownNs(const RigSettings *s, int64_t sentNs)
{
    DisplayTiming t = Timing(s);
    return DisplayShownNs(&t, sentNs);
}

// A half sent at x shows no sooner than x plus the delay, and a stall only
// moves it later; the first refresh that can show it at or after atLeastNs
// is the first one at or after atLeastNs less the delay (a stalled one
// before that shows at a refresh after the stall, which that one shares).
int64_t RigShownFrom(const RigSettings *s, int64_t fromNs, int64_t atLeastNs)
{
    DisplayTiming t = Timing(s);
    int64_t sent = atLeastNs - t.latencyNs;
    return DisplayShownNs(&t, sent > fromNs ? sent : fromNs);
}

int64_t RigFrameDeliveredFrom(const RigSettings *s, int64_t t)
{
    double period = RigPeriodNs(s);
    int64_t k = (int64_t)floor((double)(t - RigFrameDeliveryNs(s, 0)) / period);
    if (k < 0)
        k = 0;
    while (k > 0 && RigFrameDeliveryNs(s, k - 1) >= t)
        k--;
    while (RigFrameDeliveryNs(s, k) < t)
        k++;
    return k;
}
