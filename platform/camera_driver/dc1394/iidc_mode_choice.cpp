/*
 * Ranks the modes an IIDC camera offers and fills in an IidcPick for the best one. IidcChooseMode
 * turns each usable offer into a Candidate through Fixed (formats 0-2) or Format7, which settle
 * its coding, size and rate, and Better then decides which candidate stays. RateBetter is the one
 * rate rule behind the rate code, the packet size and the tie-break between modes. Only constant
 * tables are shared between calls, and results go out through the caller's pointers.
 */
#include "platform/camera_driver/dc1394/iidc_mode_choice.h"

#include "platform/camera_driver/frame_scaler.h"

#include <stdio.h>

namespace {

// Bits per pixel, indexed by IidcCoding; this table and kNames must keep the enum's order and
// length.
const int kBits[IIDC_CODING_COUNT] = {8, 12, 16, 24, 24, 16, 48, 16, 48, 8, 16};
const char *const kNames[IIDC_CODING_COUNT] = {
    "Mono8", "YUV 4:1:1", "YUV 4:2:2", "YUV 4:4:4", "RGB8", "Mono16",
    "RGB16", "Mono16 signed", "RGB16 signed", "RAW8", "RAW16"};

// Format 7 codings in the order they are taken: colour first; a mosaic
// whose filter is not named is only grey levels, after Mono8.
const int kFormat7Order[] = {IIDC_RGB8, IIDC_YUV422, IIDC_RAW8, IIDC_MONO8, IIDC_RAW8};

const double kWantedFps = 30.0;
// Rates closer than this are the same rate (8000 / n is never exactly 30).
const double kSameRate = 1e-9;

// The rate rule: 30, else the nearest faster, else the fastest.
bool RateBetter(double a, double b) {
    // A strict ordering: 60 beats 120 and 15, 15 beats 7.5, and for equal rates neither beats the
    // other, which Better relies on to fall through to its next test.
    bool a30 = a > kWantedFps - kSameRate && a < kWantedFps + kSameRate;
    bool b30 = b > kWantedFps - kSameRate && b < kWantedFps + kSameRate;
    if (a30 != b30) return a30;
    bool aFast = a > kWantedFps, bFast = b > kWantedFps;
    if (aFast != bFast) return aFast;
    return aFast ? a < b - kSameRate : a > b + kSameRate;
}

// A candidate: one offer with the coding, size and rate it would run in.
struct Candidate {
    IidcPick pick;
    bool covers, colour;
    long long area;
    int format, mode;
};

bool Better(const Candidate &a, const Candidate &b) {
    if (a.covers != b.covers) return a.covers;
    if (a.colour != b.colour) return a.colour;
    // A mode that keeps up with 30 frames/s before a smaller one that
    // cannot: a recording at 7.5 frames/s takes four times as long, and
    // scaling a larger frame costs far less than that.
    bool aKeeps = a.pick.framesPerSecond > kWantedFps - kSameRate;
    bool bKeeps = b.pick.framesPerSecond > kWantedFps - kSameRate;
    if (aKeeps != bKeeps) return aKeeps;
    // Both candidates agree on covers by now, so a's flag speaks for the two: the smaller area
    // wins if they cover the output, the larger if they don't.
    if (a.area != b.area) return a.covers ? a.area < b.area : a.area > b.area;
    double ra = a.pick.framesPerSecond, rb = b.pick.framesPerSecond;
    if (RateBetter(ra, rb)) return true;
    if (RateBetter(rb, ra)) return false;
    bool a7 = a.format == 7, b7 = b.format == 7;
    if (a7 != b7) return !a7;
    if (a.format != b.format) return a.format < b.format;
    return a.mode < b.mode;
}

int OnlyCoding(unsigned codings) {
    for (int c = 0; c < IIDC_CODING_COUNT; c++)
        if (codings & (1u << c)) return c;
    return -1;
}

// The best rate code offered by the rate rule, or -1.
int BestRateCode(unsigned rates) {
    int best = -1;
    for (int c = 0; c < 8; c++)
        if ((rates & (1u << c)) && (best < 0 || RateBetter(IidcRateOfCode(c), IidcRateOfCode(best))))
            best = c;
    return best;
}

bool Fixed(const IidcOffer &o, Candidate *c) {
    // Both helpers give -1 for an empty mask, so an offer without a coding or a rate is refused
    // before c is touched.
    int coding = OnlyCoding(o.codings);
    int rate = BestRateCode(o.rates);
    if (coding < 0 || rate < 0 || !IidcCodingShown(coding, o.format)) return false;
    c->pick.coding = coding;
    c->pick.rateCode = rate;
    c->pick.framesPerSecond = IidcRateOfCode(rate);
    c->pick.width = o.width;
    c->pick.height = o.height;
    c->colour = IidcCodingColour(coding, o.filterKnown);
    return true;
}

bool Format7(const IidcOffer &o, Candidate *c) {
    int coding = -1;
    for (int i = 0; i < 5 && coding < 0; i++) {
        int k = kFormat7Order[i];
        // RAW8 stands in the order twice and this picks which entry counts. With a named filter it
        // matches at index 2, ahead of Mono8; without one only at index 4, so a camera offering
        // both then runs in Mono8.
        bool greyRaw = k == IIDC_RAW8 && !o.filterKnown;
        if ((o.codings & (1u << k)) && greyRaw == (i == 4)) coding = k;
    }
    if (coding < 0) return false;
    IidcFormat7Region(&o, &c->pick.left, &c->pick.top, &c->pick.width, &c->pick.height);
    // Rounding down to the size units can leave nothing: a part 100 wide with a unit of 128
    // becomes 0.
    if (c->pick.width < 2 || c->pick.height < 2) return false;
    long long bytes = (long long)c->pick.width * c->pick.height * kBits[coding] / 8;
    c->pick.packetBytes = IidcFormat7Packet(bytes, o.packetUnit, o.packetMax, &c->pick.framesPerSecond);
    if (!c->pick.packetBytes) return false;
    c->pick.coding = coding;
    c->pick.rateCode = -1;
    c->colour = IidcCodingColour(coding, o.filterKnown);
    return true;
}

}  // namespace

// Code 4 gives 1.875 * 16 = 30. The code must not be negative, as it is a shift count.
double IidcRateOfCode(int rateCode) { return 1.875 * (double)(1 << rateCode); }

int IidcFormat7Packet(long long imageBytes, int unit, int max, double *fps) {
    if (unit <= 0) unit = max;  // as libdc1394 takes a camera that names none
    // On this return *fps is left unwritten, so callers must test the result first.
    if (unit <= 0 || max < unit || imageBytes <= 0) return 0;
    int best = 0;
    double bestFps = 0;
    for (int bytes = unit; bytes <= max; bytes += unit) {
        // Rounded up, since a partly filled last packet still takes a cycle. For 153600 bytes in
        // units of 4, 576 bytes need 267 packets (29.96 frames/s) and 580 need 265 (30.19), so 580
        // is taken if max allows it.
        long long packets = (imageBytes + bytes - 1) / bytes;
        double rate = 8000.0 / (double)packets;
        // Sizes giving the same rate don't replace each other, so the smallest packet that reaches
        // it stays.
        if (!best || RateBetter(rate, bestFps)) {
            best = bytes;
            bestFps = rate;
        }
    }
    *fps = bestFps;
    return best;
}

void IidcFormat7Region(const IidcOffer *o, int *left, int *top, int *width, int *height) {
    int x, y, w, h;
    FrameCentred43(o->width, o->height, &x, &y, &w, &h);
    int uw = o->unitW > 0 ? o->unitW : 1, uh = o->unitH > 0 ? o->unitH : 1;
    w -= w % uw;
    h -= h % uh;
    int ux = o->unitX > 0 ? o->unitX : uw, uy = o->unitY > 0 ? o->unitY : uh;
    // Centred afresh because the size may have shrunk. For 1296 x 964 with size units of 8, the
    // 1284 x 964 part becomes 1280 x 960, placed at 8, 2 before the position units apply. Rounding
    // the place down keeps the region inside the image.
    x = (o->width - w) / 2;
    y = (o->height - h) / 2;
    x -= x % ux;
    y -= y % uy;
    // Back onto an even place when the unit is odd, staying on the unit.
    while (x % 2 && x >= ux) x -= ux;
    while (y % 2 && y >= uy) y -= uy;
    *left = x;
    *top = y;
    *width = w;
    *height = h;
}

int IidcCodingShown(int coding, int format) {
    // The same four codings as kFormat7Order; a change to one list needs the other.
    if (format == 7)
        return coding == IIDC_MONO8 || coding == IIDC_RGB8 || coding == IIDC_YUV422 ||
               coding == IIDC_RAW8;
    return coding == IIDC_MONO8 || coding == IIDC_YUV411 || coding == IIDC_YUV422 ||
           coding == IIDC_YUV444 || coding == IIDC_RGB8 || coding == IIDC_MONO16 ||
           coding == IIDC_RGB16;
}

int IidcCodingColour(int coding, int filterKnown) {
    switch (coding) {
    case IIDC_YUV411: case IIDC_YUV422: case IIDC_YUV444: case IIDC_RGB8: case IIDC_RGB16:
    case IIDC_RGB16S:
        return 1;
    case IIDC_RAW8: case IIDC_RAW16:
        return filterKnown != 0;
    default:
        return 0;
    }
}

int IidcCodingBits(int coding) {
    return coding >= 0 && coding < IIDC_CODING_COUNT ? kBits[coding] : 0;
}

const char *IidcCodingName(int coding) {
    return coding >= 0 && coding < IIDC_CODING_COUNT ? kNames[coding] : "unknown coding";
}

void IidcModeName(int format, int mode, int width, int height, int coding, char *out,
                  size_t size) {
    if (format == 7)
        snprintf(out, size, "%d x %d %s (Format 7 mode %d)", width, height, IidcCodingName(coding),
                 mode);
    else
        snprintf(out, size, "%d x %d %s", width, height, IidcCodingName(coding));
}

int IidcChooseMode(const IidcOffer *offers, int count, int wantedMode, int wantedRate,
                   IidcPick *pick) {
    Candidate best = {};
    bool have = false;
    for (int i = 0; i < count; i++) {
        const IidcOffer &o = offers[i];
        Candidate c = {};
        c.pick.offer = i;
        c.format = o.format;
        c.mode = o.mode;
        // The range test comes before the shift it protects. Fixed still has to accept the coding,
        // and the rate it chose is then overwritten with the wanted one.
        if (o.format == 0 && o.mode == wantedMode && wantedRate >= 0 && wantedRate < 8 &&
            (o.rates & (1u << wantedRate)) && Fixed(o, &c)) {
            // What the program asks for, unchanged.
            c.pick.rateCode = wantedRate;
            c.pick.framesPerSecond = IidcRateOfCode(wantedRate);
            *pick = c.pick;
            return i;
        }
        if (!(o.format == 7 ? Format7(o, &c) : Fixed(o, &c))) continue;
        int x, y, w, h;
        // Coverage is judged on the 4:3 part, not the whole frame: 640 x 360 gives 480 x 360 and
        // covers, while 320 x 200 gives 266 x 200 and does not.
        FrameCentred43(c.pick.width, c.pick.height, &x, &y, &w, &h);
        c.covers = w >= FRAME_WIDTH && h >= FRAME_HEIGHT;
        c.area = (long long)w * h;
        // On a complete tie the earlier offer stays.
        if (!have || Better(c, best)) best = c;
        have = true;
    }
    if (!have) {
        *pick = IidcPick{};
        pick->offer = -1;
        return -1;
    }
    *pick = best.pick;
    return pick->offer;
}
