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
    if (unit <= 0 || max < unit || imageBytes <= 0) return 0;
    // Packets per frame fall as packets grow, and 8000 / packets is never
    // exactly 30: the rate rule wants the most packets that still keep up
    // (266, 30.08 frames/s), else the fewest the largest packet gives, in
    // the smallest packet that gives that count.
    long long most = (long long)max / unit * unit;
    long long fewest = (imageBytes + most - 1) / most;
    long long packets = (long long)(8000 / kWantedFps);  // 266
    if (8000.0 / (double)packets <= kWantedFps) packets--;
    long long mostPackets = (imageBytes + unit - 1) / unit;  // a unit a packet
    if (packets > mostPackets) packets = mostPackets;
    if (packets < fewest) packets = fewest;
    long long bytes = (imageBytes + packets - 1) / packets;
    bytes = (bytes + unit - 1) / unit * unit;
    if (bytes > most) bytes = most;
    *fps = 8000.0 / (double)((imageBytes + bytes - 1) / bytes);
    return (int)bytes;
}

namespace {

// Floor and ceiling of a / b for b > 0, whatever a's sign.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

// One axis of a Format 7 region on a mode whose largest image is `full`:
// its size `want` brought down onto multiples of sizeUnit that are even,
// and its place the even multiple of placeUnit nearest centring it within
// [partLo, partHi) (the window's part), else within the image.
void Format7Axis(long long full, long long want, long long partLo, long long partHi,
                 long long sizeUnit, long long placeUnit, int *at, int *size) {
    long long step = sizeUnit % 2 ? 2 * sizeUnit : sizeUnit;
    long long room = partHi - partLo;
    long long s = (want < room ? want : room) / step * step;
    long long place = placeUnit % 2 ? 2 * placeUnit : placeUnit;
    // The size goes down a step at most, where the place's grid is wider
    // than the part's slack.
    for (int tries = 0; tries < 2 && s >= step; tries++) {
        long long first = CeilDiv(partLo, place), last = FloorDiv(partHi - s, place);
        if (first <= last) {
            long long k = FloorDiv(partLo + (room - s) / 2 + place / 2, place);
            k = k < first ? first : k > last ? last : k;
            *at = (int)(k * place);
            *size = (int)s;
            return;
        }
        if (tries == 0) s = (room - (place - 1)) / step * step;
    }
    // No place keeps it within the part: the nearest within the image.
    s = (want < full ? want : full) / step * step;
    long long last = FloorDiv(full - s, place), k = FloorDiv((full - s) / 2 + place / 2, place);
    k = k < 0 ? 0 : k > last ? last : k;
    *at = (int)(k * place);
    *size = s > 0 && k >= 0 ? (int)s : 0;
}

}  // namespace

void IidcFormat7Region(const IidcOffer *o, int *left, int *top, int *width, int *height) {
    *left = *top = *width = *height = 0;
    long long w = o->width, h = o->height;
    if (w < 1 || h < 1) return;
    int cx, cy, cw, ch;
    FrameCentred43(o->width, o->height, &cx, &cy, &cw, &ch);
    long long uw = o->unitW > 0 ? o->unitW : 1, uh = o->unitH > 0 ? o->unitH : 1;
    long long ux = o->unitX > 0 ? o->unitX : uw, uy = o->unitY > 0 ? o->unitY : uh;
    // The window fills the image's centred 4:3 part: exactly, in sixths or
    // eighths of a pixel, the pixels wholly within it.
    long long xLo = 0, xHi = w, yLo = 0, yHi = h;
    if (w * 3 > h * 4) {
        xLo = CeilDiv(3 * w - 4 * h, 6);
        xHi = FloorDiv(3 * w + 4 * h, 6);
    } else {
        yLo = CeilDiv(4 * h - 3 * w, 8);
        yHi = FloorDiv(4 * h + 3 * w, 8);
    }
    // Even sizes and places for every coding: YUV 4:2:2 comes in pixel
    // pairs, a mosaic in 2 x 2 cells whose phase its filter names.
    Format7Axis(w, cw, xLo, xHi, uw, ux, left, width);
    Format7Axis(h, ch, yLo, yHi, uh, uy, top, height);
}

int IidcOfferClaims(const IidcOffer *o, char *why, size_t size) {
    if (o->format != 7) return 0;
    const char *wrong = nullptr;
    if (o->width < 1 || o->height < 1 || o->width > 65535 || o->height > 65535)
        wrong = "largest image";
    else if (o->unitW < 1 || o->unitH < 1 || o->unitW > o->width || o->unitH > o->height)
        wrong = "size units";
    else if (o->unitX < 0 || o->unitY < 0 || o->unitX > o->width || o->unitY > o->height)
        wrong = "position units";
    else if (o->packetMax < 1 || o->packetUnit < 0 || o->packetUnit > o->packetMax)
        wrong = "packet sizes";
    if (!wrong) return 0;
    if (why)
        snprintf(why, size, "Format 7 mode %d: the camera says its largest image is %d x %d, "
             "sizes in units of %d x %d, places in units of %d x %d, packets of %d to %d "
             "bytes in units of %d; its %s cannot be true, so the mode is not used",
             o->mode, o->width, o->height, o->unitW, o->unitH, o->unitX, o->unitY,
             o->packetUnit, o->packetMax, o->packetUnit, wrong);
    return -1;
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
        if (o.format == 0 && o.mode == wantedMode && wantedRate >= 0 && wantedRate < 8 &&
            (o.rates & (1u << wantedRate)) && Fixed(o, &c)) {
            // What the program asks for, unchanged.
            c.pick.rateCode = wantedRate;
            c.pick.framesPerSecond = IidcRateOfCode(wantedRate);
            *pick = c.pick;
            return i;
        }
        if (IidcOfferClaims(&o, nullptr, 0) != 0) continue;
        if (!(o.format == 7 ? Format7(o, &c) : Fixed(o, &c))) continue;
        int x, y, w, h;
        FrameCentred43(c.pick.width, c.pick.height, &x, &y, &w, &h);
        c.covers = w >= FRAME_WIDTH && h >= FRAME_HEIGHT;
        c.area = (long long)w * h;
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
