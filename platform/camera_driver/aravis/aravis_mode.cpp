// GenICam cameras say what they take through their features' bounds and
// increments, and Aravis checks no ranges, so every value set here comes
// from a plan within them and is read back. A camera that lists binning
// values it then refuses (some take 1, 2 and 4 of 1..4) is tried again at
// the next smaller one.
#include "platform/camera_driver/aravis/aravis_mode.h"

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

// The feature's range; absent (hi < lo) when the camera lacks it.
ArvRange RangeOf(ArvCamera *camera, const char *feature) {
    ArvRange r = {1, 0, 1};
    if (!Has(camera, feature)) return r;
    GError *e = nullptr;
    gint64 lo = 0, hi = -1;
    arv_camera_get_integer_bounds(camera, feature, &lo, &hi, &e);
    gint64 inc = arv_camera_get_integer_increment(camera, feature, &e);
    if (!Ok(e) || hi < lo || lo > G_MAXINT || hi < G_MININT) return r;
    r.lo = (int)(lo < G_MININT ? G_MININT : lo);
    r.hi = (int)(hi > G_MAXINT ? G_MAXINT : hi);
    r.inc = inc > 0 && inc < G_MAXINT ? (int)inc : 1;
    return r;
}

int Integer(ArvCamera *camera, const char *feature, int otherwise) {
    if (!Has(camera, feature)) return otherwise;
    GError *e = nullptr;
    gint64 v = arv_camera_get_integer(camera, feature, &e);
    return Ok(e) && v > 0 && v <= G_MAXINT ? (int)v : otherwise;
}

bool IsBayer(const ArvFormat *f) {
    return f->pixels.samples == ARV_SAMPLES_BAYER_RG || f->pixels.samples == ARV_SAMPLES_BAYER_GR ||
           f->pixels.samples == ARV_SAMPLES_BAYER_GB || f->pixels.samples == ARV_SAMPLES_BAYER_BG;
}

// The camera's region bounds at the factor in force, the binned sensor
// capped by them.
void RegionBounds(ArvCamera *camera, ArvRange *w, ArvRange *h, ArvRange *x, ArvRange *y) {
    *w = RangeOf(camera, "Width");
    *h = RangeOf(camera, "Height");
    *x = RangeOf(camera, "OffsetX");
    *y = RangeOf(camera, "OffsetY");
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
        for (; k >= 1; k--) {
            GError *e = nullptr;
            arv_camera_set_integer(camera, FactorFeature(d, 0), k, &e);
            arv_camera_set_integer(camera, FactorFeature(d, 1), k, &e);
            if (Ok(e) && Integer(camera, FactorFeature(d, 0), 0) == k &&
                Integer(camera, FactorFeature(d, 1), 0) == k)
                break;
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
    o->binning.horizontal = RangeOf(camera, "BinningHorizontal");
    o->binning.vertical = RangeOf(camera, "BinningVertical");
    o->decimation.horizontal = RangeOf(camera, "DecimationHorizontal");
    o->decimation.vertical = RangeOf(camera, "DecimationVertical");
    // The sensor's own size where the camera says it; else the largest
    // region at the binning in force, times that binning.
    int bx = Integer(camera, "BinningHorizontal", 1), by = Integer(camera, "BinningVertical", 1);
    int dx = Integer(camera, "DecimationHorizontal", 1), dy = Integer(camera, "DecimationVertical", 1);
    o->sensorWidth = Integer(camera, "SensorWidth", 0);
    o->sensorHeight = Integer(camera, "SensorHeight", 0);
    if (o->sensorWidth <= 0 || o->sensorHeight <= 0) {
        ArvRange w = RangeOf(camera, "Width"), h = RangeOf(camera, "Height");
        o->sensorWidth = Integer(camera, "WidthMax", w.hi) * bx * dx;
        o->sensorHeight = Integer(camera, "HeightMax", h.hi) * by * dy;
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
        o->hasRate = Ok(e) && o->rateHi >= o->rateLo && o->rateHi > 0;
    }
    return 0;
}

const ArvFormat *ArvPickFormat(const ArvOffer *o) {
    const ArvFormat *best = nullptr;
    for (int i = 0; i < o->formatCount; i++) {
        const ArvFormat *f = ArvFormatOfCode(o->formats[i]);
        if (f && (!best || ArvFormatRank(f->code) < ArvFormatRank(best->code))) best = f;
    }
    return best;
}

double ArvPickRate(const ArvOffer *o, double want) {
    if (!o->hasRate) return 0;
    return want < o->rateLo ? o->rateLo : want > o->rateHi ? o->rateHi : want;
}

int ArvPlanMode(ArvCamera *camera, const ArvOffer *o, int wantW, int wantH, ArvMode *m) {
    m->format = ArvPickFormat(o);
    if (!m->format) return -1;
    ChooseFactor(camera, o, wantW, wantH, false, m);
    ArvRange w, h, x, y;
    RegionBounds(camera, &w, &h, &x, &y);
    // The bounds in force are at the camera's present binning: brought to
    // binning 1, then to the planned factor.
    int now = Integer(camera, FactorFeature(m->decimated, 0), 1);
    int sw = o->sensorWidth / m->factor, sh = o->sensorHeight / m->factor;
    if (w.hi >= w.lo) w.hi = w.hi * now / m->factor < sw ? w.hi * now / m->factor : sw;
    if (h.hi >= h.lo) h.hi = h.hi * now / m->factor < sh ? h.hi * now / m->factor : sh;
    return ArvPlanRegion(sw, sh, &w, &h, &x, &y, IsBayer(m->format), &m->region);
}

int ArvSetMode(ArvCamera *camera, const ArvOffer *o, int wantW, int wantH, ArvMode *m) {
    m->format = ArvPickFormat(o);
    if (!m->format) return -1;
    GError *e = nullptr;
    arv_camera_set_pixel_format(camera, m->format->code, &e);
    if (!Ok(e) || (unsigned)arv_camera_get_pixel_format(camera, &e) != m->format->code ||
        !Ok(e))
        return -1;
    // Offsets first to 0, so that a larger binned region is taken.
    if (Has(camera, "OffsetX")) arv_camera_set_integer(camera, "OffsetX", 0, &e);
    if (Has(camera, "OffsetY")) arv_camera_set_integer(camera, "OffsetY", 0, &e);
    Ok(e);
    ChooseFactor(camera, o, wantW, wantH, true, m);
    ArvRange w, h, x, y;
    RegionBounds(camera, &w, &h, &x, &y);
    int sw = o->sensorWidth / m->factor, sh = o->sensorHeight / m->factor;
    // Some cameras keep Width's bound at the sensor's whatever the binning.
    if (w.hi > sw) w.hi = sw;
    if (h.hi > sh) h.hi = sh;
    if (ArvPlanRegion(sw, sh, &w, &h, &x, &y, IsBayer(m->format), &m->region) != 0) return -1;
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

void ArvModeText(const ArvMode *m, char *out, int size) {
    int n = std::snprintf(out, size, "%d x %d %s", m->region.width, m->region.height,
                          m->format ? m->format->name : "?");
    if (m->factor > 1 && n > 0 && n < size)
        std::snprintf(out + n, size - n, " (%s %d x %d)", m->decimated ? "decimated" : "binned",
                      m->factor, m->factor);
}

double ArvReadRate(ArvCamera *camera) {
    // What the camera achieves with its exposure and link, where it says.
    const char *resulting[] = {"ResultingFrameRate", "AcquisitionResultingFrameRate",
                               "ResultingFrameRateAbs"};
    for (const char *name : resulting)
        if (Has(camera, name)) {
            GError *e = nullptr;
            double v = arv_camera_get_float(camera, name, &e);
            if (Ok(e) && v > 0) return v;
        }
    GError *e = nullptr;
    bool has = arv_camera_is_frame_rate_available(camera, &e);
    if (!Ok(e) || !has) return 0;
    double v = arv_camera_get_frame_rate(camera, &e);
    return Ok(e) && v > 0 ? v : 0;
}
