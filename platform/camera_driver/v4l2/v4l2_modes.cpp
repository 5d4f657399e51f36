/*
 * Asks libv4l2 which RGB24 sizes and rates a device offers, then ranks them against a wanted
 * picture. V4l2ReadOffers fills the caller's array from the device, and V4l2ChooseMode works on
 * that array alone, without the device. The pick refers to its offer by index, so it means
 * something only beside the same array. V4l2FormatName is separate and only turns a format code
 * into text.
 */
#include "platform/camera_driver/v4l2/v4l2_modes.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <cmath>
#include <cstring>

namespace {

// Drops zero or negative rates, so callers can pass 0 for one they could not work out. Repeats are
// dropped too, and so are new rates once the array is full.
void AddRate(V4l2Offer *o, double fps) {
    if (fps <= 0 || o->rateCount >= kV4l2MaxRates) return;
    for (int i = 0; i < o->rateCount; i++)
        if (std::fabs(o->rates[i] - fps) < 1e-6) return;
    o->rates[o->rateCount++] = fps;
}

void ReadRates(int fd, V4l2Offer *o) {
    v4l2_frmivalenum iv;
    for (unsigned i = 0;; i++) {
        std::memset(&iv, 0, sizeof iv);
        iv.index = i;
        iv.pixel_format = V4L2_PIX_FMT_RGB24;
        iv.width = (uint32_t)o->width;
        iv.height = (uint32_t)o->height;
        if (v4l2_ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0) return;
        if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (iv.discrete.numerator)
                AddRate(o, (double)iv.discrete.denominator / iv.discrete.numerator);
            continue;
        }
        // A range: its fastest rate, and 30 where it lies within.
        const v4l2_frmival_stepwise &s = iv.stepwise;
        // The shortest interval is the fastest rate: a range from 1/60 to 1/5 s gives 60 and 5, so
        // 60 and 30 are added. If the fastest is itself 30, AddRate drops the second.
        double fastest = s.min.numerator ? (double)s.min.denominator / s.min.numerator : 0;
        double slowest = s.max.numerator ? (double)s.max.denominator / s.max.numerator : 0;
        AddRate(o, fastest);
        if (slowest <= 30 && 30 <= fastest) AddRate(o, 30);
        // V4L2 describes a range in a single entry, so there is no next one to ask for.
        return;
    }
}

// Where a size is a range, the size in it nearest 320 x 240 from above.
int Fit(uint32_t want, uint32_t lo, uint32_t hi, uint32_t step) {
    if (step < 1) step = 1;
    // Returning here also keeps the unsigned `want - lo` below from wrapping.
    if (want <= lo) return (int)lo;
    // Rounds up to a whole step from `lo`: want 320, lo 160, step 48 gives 160 + 4 * 48 = 352. A
    // range that ends sooner gives `hi`, which may be less than wanted.
    uint32_t v = lo + (want - lo + step - 1) / step * step;
    return (int)(v > hi ? hi : v);
}

}  // namespace

int V4l2ReadOffers(int fd, V4l2Offer *offers, int max) {
    int n = 0;
    v4l2_frmsizeenum fs;
    for (unsigned i = 0; n < max; i++) {
        std::memset(&fs, 0, sizeof fs);
        fs.index = i;
        fs.pixel_format = V4L2_PIX_FMT_RGB24;
        if (v4l2_ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &fs) != 0) break;
        V4l2Offer &o = offers[n];
        // A slot is used again when its size was rejected, so the old content has to go.
        std::memset(&o, 0, sizeof o);
        if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            o.width = (int)fs.discrete.width;
            o.height = (int)fs.discrete.height;
        } else {
            const v4l2_frmsize_stepwise &s = fs.stepwise;
            o.width = Fit(320, s.min_width, s.max_width, s.step_width);
            o.height = Fit(240, s.min_height, s.max_height, s.step_height);
        }
        if (o.width <= 0 || o.height <= 0) continue;
        ReadRates(fd, &o);
        // A size without a usable rate is not kept; the next one overwrites it.
        if (o.rateCount > 0) n++;
        if (fs.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
    }
    return n;
}

// On -1 `pick` is left untouched. Equal candidates keep the earlier one.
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
        for (int r = 0; r < o.rateCount; r++) {
            double fps = o.rates[r];
            // Smaller is better, and earlier keys outweigh later ones. Wanting 320 x 240 at 30,
            // 640 x 480 at 30 gives {0, 0, 0, 307200} and beats 320 x 240 at 15 with {0, 1, 15,
            // 76800} on the second key.
            double key[4] = {covers ? 0.0 : 1.0, fps + 1e-6 < wantFps ? 1.0 : 0.0,
                             std::fabs(fps - wantFps), covers ? area : -area};
            // The first candidate wins outright, because `bestKey` holds no real key yet.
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
