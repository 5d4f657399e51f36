// GenICam cameras say what they take through their features' bounds and
// increments, and Aravis checks no ranges, so every value set here comes
// from a plan within them and is read back. A camera that lists binning
// values it then refuses (some take 1, 2 and 4 of 1..4) is tried again at
// the next smaller one.
#include "platform/camera_driver/aravis/aravis_mode.h"

#include "platform/camera_driver/camera_claims.h"

#include <cstdio>
#include <cstring>

namespace {

bool Ok(GError *&error) {
    if (!error) return true;
    g_clear_error(&error);
    return false;
}

bool Has(ArvCamera *camera, const char *feature) {
    GError *e = nullptr;
    bool has = arv_camera_is_feature_available(camera, feature, &e);
    return Ok(e) && has;
}

// The feature's range; absent (hi < lo) when the camera lacks it, or says
// one that cannot be true. least: the smallest true value (0 for offsets).
ArvRange RangeOf(ArvCamera *camera, const char *feature, int least) {
    ArvRange r = {1, 0, 1};
    if (!Has(camera, feature)) return r;
    GError *e = nullptr;
    gint64 lo = 0, hi = -1;
    arv_camera_get_integer_bounds(camera, feature, &lo, &hi, &e);
    gint64 inc = e ? 1 : arv_camera_get_integer_increment(camera, feature, &e);
    if (!Ok(e)) return r;
    int trust = ArvTrustRange(lo, hi, inc, least, &r);
    if (trust < 0)
        SayClaimOnce("aravis: the camera says %s runs from %lld to %lld in steps of %lld; "
                     "no value of it can be true, so it is not used",
                     feature, (long long)lo, (long long)hi, (long long)inc);
    else if (trust > 0)
        SayClaimOnce("aravis: the camera says %s runs from %lld to %lld in steps of %lld; "
                     "taken as %d to %d in steps of %d",
                     feature, (long long)lo, (long long)hi, (long long)inc, r.lo, r.hi, r.inc);
    return r;
}

// A size or factor the camera says it has now; `otherwise` when it has
// none, or says one that cannot be true.
int Integer(ArvCamera *camera, const char *feature, int otherwise) {
    if (!Has(camera, feature)) return otherwise;
    GError *e = nullptr;
    gint64 v = arv_camera_get_integer(camera, feature, &e);
    if (!Ok(e)) return otherwise;
    if (v > 0 && v <= kArvMostSide) return (int)v;
    SayClaimOnce("aravis: the camera says %s is %lld; not used", feature, (long long)v);
    return otherwise;
}

// What the format's conversion needs of a region (aravis_pixels.h).
ArvRegionNeeds NeedsOf(const ArvFormat *f) {
    ArvRegionNeeds n = {0, 0, 0};
    ArvPixelsUnits(f->pixels, &n.evenWidth, &n.evenHeight);
    n.evenWidth = n.evenWidth > 1;
    n.evenHeight = n.evenHeight > 1;
    n.evenOffsets = n.evenHeight;  // a mosaic keeps the phase its name gives
    return n;
}

// The camera's region bounds at the factor in force, the binned sensor
// capped by them.
void RegionBounds(ArvCamera *camera, ArvRange *w, ArvRange *h, ArvRange *x, ArvRange *y) {
    *w = RangeOf(camera, "Width", 1);
    *h = RangeOf(camera, "Height", 1);
    *x = RangeOf(camera, "OffsetX", 0);
    *y = RangeOf(camera, "OffsetY", 0);
}

const char *FactorFeature(int decimated, int vertical) {
    if (decimated) return vertical ? "DecimationVertical" : "DecimationHorizontal";
    return vertical ? "BinningVertical" : "BinningHorizontal";
}

// Binning where the camera has it, else decimation, the larger factor that
// fits first; m->factor stays 1 without either.
void ChooseFactor(ArvCamera *camera, const ArvOffer *o, int wantW, int wantH, bool set,
                  ArvMode *m) {
    m->factor = 1;
    m->decimated = 0;
    const ArvFactors *kinds[2] = {&o->binning, &o->decimation};
    for (int d = 0; d < 2; d++) {
        const ArvFactors *f = kinds[d];
        if (f->horizontal.hi < f->horizontal.lo || f->vertical.hi < f->vertical.lo) continue;
        int k = ArvPlanFactor(f, o->sensorWidth, o->sensorHeight, wantW, wantH);
        if (!set) {
            m->factor = k;
            m->decimated = d;
            return;
        }
        // Down the factors both axes list, a few at most: each try is a
        // round trip to the camera.
        bool took = false;
        for (int tries = 0; k > 1 && tries < 8; k--) {
            if (!ArvFactorListed(f, k)) continue;
            tries++;
            GError *e = nullptr;
            arv_camera_set_integer(camera, FactorFeature(d, 0), k, &e);
            arv_camera_set_integer(camera, FactorFeature(d, 1), k, &e);
            took = Ok(e) && Integer(camera, FactorFeature(d, 0), 0) == k &&
                   Integer(camera, FactorFeature(d, 1), 0) == k;
            if (took) break;
        }
        if (!took) {
            k = 1;
            GError *e = nullptr;
            if (ArvFactorListed(f, 1)) {
                arv_camera_set_integer(camera, FactorFeature(d, 0), 1, &e);
                arv_camera_set_integer(camera, FactorFeature(d, 1), 1, &e);
            }
            Ok(e);
        }
        m->factor = k < 1 ? 1 : k;
        m->decimated = d;
        return;
    }
}

}  // namespace

int ArvReadOffer(ArvCamera *camera, ArvOffer *o) {
    std::memset(o, 0, sizeof *o);
    GError *e = nullptr;
    o->binning.horizontal = RangeOf(camera, "BinningHorizontal", 1);
    o->binning.vertical = RangeOf(camera, "BinningVertical", 1);
    o->decimation.horizontal = RangeOf(camera, "DecimationHorizontal", 1);
    o->decimation.vertical = RangeOf(camera, "DecimationVertical", 1);
    // The sensor's own size where the camera says it; else the largest
    // region at the binning in force, times that binning.
    int bx = Integer(camera, "BinningHorizontal", 1), by = Integer(camera, "BinningVertical", 1);
    int dx = Integer(camera, "DecimationHorizontal", 1), dy = Integer(camera, "DecimationVertical", 1);
    o->sensorWidth = Integer(camera, "SensorWidth", 0);
    o->sensorHeight = Integer(camera, "SensorHeight", 0);
    if (o->sensorWidth <= 0 || o->sensorHeight <= 0) {
        ArvRange w = RangeOf(camera, "Width", 1), h = RangeOf(camera, "Height", 1);
        long long sw = (long long)Integer(camera, "WidthMax", w.hi) * bx * dx;
        long long sh = (long long)Integer(camera, "HeightMax", h.hi) * by * dy;
        o->sensorWidth = sw > kArvMostSide ? kArvMostSide : (int)sw;
        o->sensorHeight = sh > kArvMostSide ? kArvMostSide : (int)sh;
    }
    if (o->sensorWidth <= 0 || o->sensorHeight <= 0) return -1;
    guint n = 0;
    gint64 *offered = arv_camera_dup_available_pixel_formats(camera, &n, &e);
    if (Ok(e) && offered)
        for (guint i = 0; i < n && o->formatCount < kArvMostFormats; i++)
            o->formats[o->formatCount++] = (unsigned)offered[i];
    g_free(offered);
    bool rate = arv_camera_is_frame_rate_available(camera, &e);
    if (Ok(e) && rate) {
        arv_camera_get_frame_rate_bounds(camera, &o->rateLo, &o->rateHi, &e);
        if (Ok(e)) o->hasRate = ArvTrustRates(&o->rateLo, &o->rateHi);
    }
    return 0;
}

// The offered formats the backend takes, most preferred first; how many.
int Preferred(const ArvOffer *o, const ArvFormat **out) {
    int n = 0;
    for (int i = 0; i < o->formatCount; i++) {
        const ArvFormat *f = ArvFormatOfCode(o->formats[i]);
        bool again = false;
        for (int j = 0; j < n && !again; j++) again = out[j] == f;
        if (!f || again) continue;
        int at = n++;
        while (at > 0 && ArvFormatRank(out[at - 1]->code) > ArvFormatRank(f->code)) {
            out[at] = out[at - 1];
            at--;
        }
        out[at] = f;
    }
    return n;
}

const ArvFormat *ArvPickFormat(const ArvOffer *o) {
    const ArvFormat *all[kArvMostFormats];
    return Preferred(o, all) ? all[0] : nullptr;
}

double ArvPickRate(const ArvOffer *o, double want) {
    if (!o->hasRate) return 0;
    return want < o->rateLo ? o->rateLo : want > o->rateHi ? o->rateHi : want;
}

// The bounds in force are at the camera's present binning (now): brought
// to binning 1, then to the planned factor, and capped by the binned
// sensor (some cameras keep Width's bound at the sensor's whatever the
// binning).
static void BoundsAtFactor(ArvRange *r, long long now, int factor, int binnedSensor) {
    if (r->hi < r->lo) return;
    long long hi = (long long)r->hi * now / factor;
    r->hi = hi < binnedSensor ? (int)hi : binnedSensor;
    if (r->hi < r->lo) r->hi = r->lo;
}

int ArvPlanMode(ArvCamera *camera, const ArvOffer *o, int wantW, int wantH, ArvMode *m) {
    const ArvFormat *all[kArvMostFormats];
    int n = Preferred(o, all);
    ChooseFactor(camera, o, wantW, wantH, false, m);
    ArvRange w, h, x, y;
    RegionBounds(camera, &w, &h, &x, &y);
    int now = Integer(camera, FactorFeature(m->decimated, 0), 1);
    BoundsAtFactor(&w, now, m->factor, o->sensorWidth / m->factor);
    BoundsAtFactor(&h, now, m->factor, o->sensorHeight / m->factor);
    // The first format whose conversion takes a region the bounds allow.
    for (int i = 0; i < n; i++) {
        m->format = all[i];
        if (ArvPlanRegion(o->sensorWidth, o->sensorHeight, m->factor, &w, &h, &x, &y,
                          NeedsOf(m->format), &m->region) == 0)
            return 0;
    }
    m->format = nullptr;
    return -1;
}

// One format set, its factor and region planned within the bounds it has,
// set and read back. 0, or -1 when the camera refused or no region fits.
static int TryFormat(ArvCamera *camera, const ArvOffer *o, const ArvFormat *f, int wantW,
                     int wantH, ArvMode *m) {
    m->format = f;
    GError *e = nullptr;
    arv_camera_set_pixel_format(camera, f->code, &e);
    if (!Ok(e) || (unsigned)arv_camera_get_pixel_format(camera, &e) != f->code || !Ok(e))
        return -1;
    // Offsets first to 0, so that a larger binned region is taken.
    if (Has(camera, "OffsetX")) arv_camera_set_integer(camera, "OffsetX", 0, &e);
    if (Has(camera, "OffsetY")) arv_camera_set_integer(camera, "OffsetY", 0, &e);
    Ok(e);
    ChooseFactor(camera, o, wantW, wantH, true, m);
    ArvRange w, h, x, y;
    RegionBounds(camera, &w, &h, &x, &y);
    BoundsAtFactor(&w, 1, 1, o->sensorWidth / m->factor);
    BoundsAtFactor(&h, 1, 1, o->sensorHeight / m->factor);
    if (ArvPlanRegion(o->sensorWidth, o->sensorHeight, m->factor, &w, &h, &x, &y, NeedsOf(f),
                      &m->region) != 0)
        return -1;
    const ArvRegion &r = m->region;
    arv_camera_set_region(camera, x.hi >= x.lo ? r.x : -1, y.hi >= y.lo ? r.y : -1, r.width,
                          r.height, &e);
    if (!Ok(e)) return -1;
    ArvRegion got;
    arv_camera_get_region(camera, &got.x, &got.y, &got.width, &got.height, &e);
    if (!Ok(e)) return -1;
    m->region = got;
    return 0;
}

int ArvSetMode(ArvCamera *camera, const ArvOffer *o, int wantW, int wantH, ArvMode *m) {
    const ArvFormat *all[kArvMostFormats];
    int n = Preferred(o, all);
    for (int i = 0; i < n; i++)
        if (TryFormat(camera, o, all[i], wantW, wantH, m) == 0) return 0;
    m->format = n ? all[0] : nullptr;
    // The tries left a factor set: the camera runs as it is, unbinned.
    for (int d = 0; d < 2; d++) {
        const ArvFactors *f = d ? &o->decimation : &o->binning;
        GError *e = nullptr;
        if (ArvFactorListed(f, 1)) {
            arv_camera_set_integer(camera, FactorFeature(d, 0), 1, &e);
            arv_camera_set_integer(camera, FactorFeature(d, 1), 1, &e);
        }
        Ok(e);
    }
    if (n)
        SayClaimOnce("aravis: no region the camera's bounds allow suits a pixel format it "
                     "offers that the program takes (see LUMICOR_CAMERA=list); it runs as "
                     "it is");
    return -1;
}

void ArvModeText(const ArvMode *m, char *out, int size) {
    int n = std::snprintf(out, size, "%d x %d %s", m->region.width, m->region.height,
                          m->format ? m->format->name : "?");
    if (m->factor > 1 && n > 0 && n < size)
        std::snprintf(out + n, size - n, " (%s %d x %d)", m->decimated ? "decimated" : "binned",
                      m->factor, m->factor);
}

double ArvReadRate(ArvCamera *camera) {
    // What the camera achieves with its exposure and link, where it says;
    // a rate that cannot be true is said and the rate set taken instead.
    const char *resulting[] = {"ResultingFrameRate", "AcquisitionResultingFrameRate",
                               "ResultingFrameRateAbs"};
    for (const char *name : resulting)
        if (Has(camera, name)) {
            GError *e = nullptr;
            double v = arv_camera_get_float(camera, name, &e);
            if (!Ok(e)) continue;
            if (ClaimRateTrue(v)) return v;
            SayClaimOnce("aravis: the camera says %s is %g frames/s; not used", name, v);
        }
    GError *e = nullptr;
    bool has = arv_camera_is_frame_rate_available(camera, &e);
    if (!Ok(e) || !has) return 0;
    double v = arv_camera_get_frame_rate(camera, &e);
    if (!Ok(e)) return 0;
    if (ClaimRateTrue(v)) return v;
    SayClaimOnce("aravis: the camera says its frame rate is %g frames/s; taken as unknown", v);
    return 0;
}
