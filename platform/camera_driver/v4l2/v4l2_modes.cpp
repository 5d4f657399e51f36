#include "platform/camera_driver/v4l2/v4l2_modes.h"

#include "platform/camera_driver/camera_claims.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <cmath>
#include <cstring>

namespace {

const double kWantedFps = 30;  // what the program asks every camera for

// How far a rate is from what the program asks, as the choice weighs it:
// one that cannot keep up after any that can.
bool NearerWanted(double a, double b) {
    bool aSlow = a + 1e-6 < kWantedFps, bSlow = b + 1e-6 < kWantedFps;
    if (aSlow != bSlow) return !aSlow;
    return std::fabs(a - kWantedFps) < std::fabs(b - kWantedFps);
}

// Kept where it is new; with the list full, in place of the rate farthest
// from the one the program asks for, when it is nearer.
void AddRate(V4l2Offer *o, double fps) {
    for (int i = 0; i < o->rateCount; i++)
        if (std::fabs(o->rates[i] - fps) < 1e-6) return;
    if (o->rateCount < kV4l2MaxRates) {
        o->rates[o->rateCount++] = fps;
        return;
    }
    int worst = 0;
    for (int i = 1; i < o->rateCount; i++)
        if (NearerWanted(o->rates[worst], o->rates[i])) worst = i;
    if (NearerWanted(fps, o->rates[worst])) o->rates[worst] = fps;
}

// An interval as a rate; 0, said, when it cannot be one.
double RateOf(const V4l2Offer *o, const v4l2_fract &f) {
    double fps = f.numerator && f.denominator ? (double)f.denominator / f.numerator : 0;
    if (ClaimRateTrue(fps)) return fps;
    SayClaimOnce("v4l2: the driver says %d x %d RGB24 comes every %u/%u s; not used", o->width,
                 o->height, f.numerator, f.denominator);
    return 0;
}

void ReadRates(int fd, V4l2Offer *o) {
    v4l2_frmivalenum iv;
    for (unsigned i = 0; i < kV4l2MostEntries; i++) {
        std::memset(&iv, 0, sizeof iv);
        iv.index = i;
        iv.pixel_format = V4L2_PIX_FMT_RGB24;
        iv.width = (uint32_t)o->width;
        iv.height = (uint32_t)o->height;
        if (v4l2_ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0) return;
        if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            double fps = RateOf(o, iv.discrete);
            if (fps > 0) AddRate(o, fps);
            continue;
        }
        // A range: its fastest rate, and 30 where it lies within; ends
        // that cannot be true are brought within the rates that can.
        const v4l2_frmival_stepwise &s = iv.stepwise;
        double fastest = RateOf(o, s.min), slowest = RateOf(o, s.max);
        if (fastest <= 0) fastest = CLAIM_FASTEST_FPS;
        if (slowest <= 0) slowest = CLAIM_SLOWEST_FPS;
        if (slowest <= fastest) {
            AddRate(o, fastest);
            if (slowest <= kWantedFps && kWantedFps <= fastest) AddRate(o, kWantedFps);
        }
        return;
    }
    SayClaimOnce("v4l2: the driver lists frame intervals for %d x %d past %d; the rest are not "
                 "read", o->width, o->height, (int)kV4l2MostEntries);
}

// Where a size is a range, the size on its steps nearest 320 x 240 from
// above, else the largest.
long long Fit(long long want, long long lo, long long hi, long long step) {
    if (step < 1) step = 1;
    if (want <= lo) return lo;
    long long v = lo + (want - lo + step - 1) / step * step;
    return v > hi ? lo + (hi - lo) / step * step : v;
}

bool SideTrue(long long v) { return v >= 1 && v <= kV4l2MostSide; }

}  // namespace

int V4l2ReadOffers(int fd, V4l2Offer *offers, int max, int *listed) {
    int n = 0, sizes = 0;
    v4l2_frmsizeenum fs;
    unsigned i = 0;
    for (; n < max && i < kV4l2MostEntries; i++) {
        std::memset(&fs, 0, sizeof fs);
        fs.index = i;
        fs.pixel_format = V4L2_PIX_FMT_RGB24;
        if (v4l2_ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &fs) != 0) break;
        sizes++;
        V4l2Offer &o = offers[n];
        std::memset(&o, 0, sizeof o);
        long long w, h;
        bool discrete = fs.type == V4L2_FRMSIZE_TYPE_DISCRETE;
        if (discrete) {
            w = fs.discrete.width;
            h = fs.discrete.height;
        } else {
            const v4l2_frmsize_stepwise &s = fs.stepwise;
            long long hiW = s.max_width < (uint32_t)kV4l2MostSide ? (long long)s.max_width : (long long)kV4l2MostSide;
            long long hiH = s.max_height < (uint32_t)kV4l2MostSide ? (long long)s.max_height : (long long)kV4l2MostSide;
            w = s.min_width <= hiW ? Fit(320, s.min_width, hiW, s.step_width) : 0;
            h = s.min_height <= hiH ? Fit(240, s.min_height, hiH, s.step_height) : 0;
        }
        if (!SideTrue(w) || !SideTrue(h)) {
            if (discrete)
                SayClaimOnce("v4l2: the driver says it sends RGB24 at %u x %u; not used",
                             fs.discrete.width, fs.discrete.height);
            else
                SayClaimOnce("v4l2: the driver says it sends RGB24 from %u x %u to %u x %u in "
                             "steps of %u x %u; not used",
                             fs.stepwise.min_width, fs.stepwise.min_height,
                             fs.stepwise.max_width, fs.stepwise.max_height,
                             fs.stepwise.step_width, fs.stepwise.step_height);
            if (!discrete) break;
            continue;
        }
        // A driver that answers every index lists its sizes again.
        bool again = false;
        for (int k = 0; k < n && !again; k++) again = offers[k].width == w && offers[k].height == h;
        if (again) continue;
        o.width = (int)w;
        o.height = (int)h;
        ReadRates(fd, &o);
        n++;
        if (!discrete) break;
    }
    if (i == kV4l2MostEntries)
        SayClaimOnce("v4l2: the driver lists RGB24 sizes past %d; the rest are not read",
                     (int)kV4l2MostEntries);
    if (listed) *listed = sizes;
    return n;
}

int V4l2ChooseMode(const V4l2Offer *offers, int n, int wantW, int wantH, double wantFps,
                   V4l2Pick *pick) {
    // Each size and rate ranked by what matters first: covering the wanted
    // picture, then a rate that keeps up, then the rate's distance, then
    // the least to scale (or, short of covering, the most picture).
    int best = -1;
    double bestKey[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; i++) {
        const V4l2Offer &o = offers[i];
        bool covers = o.width >= wantW && o.height >= wantH;
        double area = (double)o.width * o.height;
        // A size at the driver's own rate is weighed as one that may not
        // keep up, after every rate that is known.
        int rates = o.rateCount > 0 ? o.rateCount : 1;
        for (int r = 0; r < rates; r++) {
            double fps = o.rateCount > 0 ? o.rates[r] : 0;
            double key[4] = {covers ? 0.0 : 1.0, fps + 1e-6 < wantFps ? 1.0 : 0.0,
                             fps > 0 ? std::fabs(fps - wantFps) : 1e300, covers ? area : -area};
            bool better = best < 0;
            for (int k = 0; k < 4 && !better; k++) {
                if (key[k] < bestKey[k] - 1e-9) better = true;
                else if (key[k] > bestKey[k] + 1e-9) break;
            }
            if (!better) continue;
            best = i;
            std::memcpy(bestKey, key, sizeof key);
            pick->offer = i;
            pick->framesPerSecond = fps;
        }
    }
    return best;
}

void V4l2FormatName(uint32_t fourcc, char *out) {
    if (fourcc == V4L2_PIX_FMT_MJPEG) {
        std::strcpy(out, "MJPEG");
        return;
    }
    int n = 0;
    for (int i = 0; i < 4; i++) {
        // The first character sits in the lowest byte. Padding spaces are left out, so "Y16 "
        // becomes "Y16".
        char c = (char)((fourcc >> (8 * i)) & 0xff);
        if (c != ' ' && c) out[n++] = c;
    }
    out[n] = 0;
}
