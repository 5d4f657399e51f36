// What the GenICam plan and the IIDC choice make of what a camera says that
// cannot be true (bounds of 2^31 or -2^31, increments of 0, odd units, a
// packet unit of INT_MAX), and of a few thousand random offers: never an
// overflow or a long loop (run under the sanitizers as well), and every
// mode chosen one the converters and the scaler take, or none.
#include "platform/camera_driver/aravis/aravis_formats.h"
#include "platform/camera_driver/aravis/aravis_mode_plan.h"
#include "platform/camera_driver/aravis/aravis_pixels.h"
#include "platform/camera_driver/dc1394/dc1394_convert.h"
#include "platform/camera_driver/dc1394/iidc_mode_choice.h"
#include "platform/camera_driver/frame_scaler.h"
#include "tests/camera_driver/iidc_offers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// An empty range, lo above hi. The tests use it for a claim nothing can be taken from, and the
// random regions below expect an offset of 0 where the offset range is empty.
const ArvRange kAbsent = {1, 0, 1};

ArvFactors Both(int lo, int hi, int inc) { return ArvFactors{{lo, hi, inc}, {lo, hi, inc}}; }

// Bounds are cut to least and 65535 and then moved inward onto the stated grid. From 0 in 2s the
// last value is 65534, from 1 it is 65535. The grid from -2^31 in 3s passes through 1, not 0,
// because 2^31 leaves 2 when divided by 3, so that range starts at 1 and still ends at 100.
TEST(CameraClaims, GenIcamRangesThatCannotBeTrueAreBroughtWithinOnes) {
    const struct {
        const char *claim;
        long long lo, hi, inc;
        int least;
        int trust;        // 0 as stated, 1 changed, -1 none can be true
        ArvRange range;   // when not -1
    } cases[] = {
        {"an offset up to 2^31 - 1 in steps of 2", 0, INT_MAX, 2, 0, 1, {0, 65534, 2}},
        {"an odd offset up to 2^31 - 1", 1, INT_MAX, 2, 0, 1, {1, 65535, 2}},
        {"binning up to 2^31 - 1", 1, INT_MAX, 1, 1, 1, {1, 65535, 1}},
        {"a bound of -2^31, its grid kept", INT_MIN, 100, 3, 0, 1, {1, 100, 3}},
        {"a bound of -2^63", LLONG_MIN, 10, 1, 0, 1, {0, 10, 1}},
        {"an increment of 0", 0, 100, 0, 0, 1, {0, 100, 1}},
        {"a negative increment", 16, 2048, -4, 1, 1, {16, 2048, 1}},
        {"min above max", 10, 5, 1, 0, -1, kAbsent},
        {"nothing below the largest side", 70000, 80000, 1, 1, -1, kAbsent},
        {"one value, on a huge increment", 8, 8, LLONG_MAX, 1, 1, {8, 8, 65535}},
        {"a camera's own, true", 16, 2048, 16, 1, 0, {16, 2048, 16}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.claim);
        // No row expects -7, so a field the call leaves unwritten fails the comparison.
        ArvRange r = {-7, -7, -7};
        EXPECT_EQ(c.trust, ArvTrustRange(c.lo, c.hi, c.inc, c.least, &r));
        // The range is compared after a refusal too: with -1 the call must still have stored the
        // empty range, not left r as it was.
        EXPECT_EQ(c.range.lo, r.lo);
        EXPECT_EQ(c.range.hi, r.hi);
        EXPECT_EQ(c.range.inc, r.inc);
    }
}

TEST(CameraClaims, GenIcamRatesThatCannotBeTrueAreBroughtWithinOnes) {
    const struct {
        double lo, hi;
        int any;
        double takenLo, takenHi;
    } cases[] = {
        {0.1, 1000, 1, 0.1, 1000},
        {0, 1e9, 1, 0.0005, 1000},
        {-5, 30, 1, 0.0005, 30},
        {2000, 3000, 0, 2000, 1000},
        {30, 10, 0, 30, 10},
        {0, 0.000001, 0, 0.0005, 0.000001},
    };
    for (const auto &c : cases) {
        // ArvTrustRates changes both bounds in place, so it is given copies and the table's row
        // stays as stated for the message.
        double lo = c.lo, hi = c.hi;
        EXPECT_EQ(c.any, ArvTrustRates(&lo, &hi)) << c.lo << " to " << c.hi;
        // Where no rate is left only the answer 0 is checked; the taken bounds in those rows are
        // not compared.
        if (!c.any) continue;
        EXPECT_DOUBLE_EQ(c.takenLo, lo);
        EXPECT_DOUBLE_EQ(c.takenHi, hi);
    }
}

// The 4:3 part of 2048 x 2048 is 2048 x 1536. Divided by 6 it is 341 x 256, which covers 320 x
// 240; divided by 7 it is only 292 wide.
TEST(CameraClaims, GenIcamFactorsUpTo2To31AreFoundWithoutCountingDown) {
    // 2048 x 2048: 6 is the largest that covers 320 x 240, whatever the
    // camera says its largest is.
    const ArvFactors upTo2To31 = Both(1, INT_MAX, 1), wholeInt = Both(INT_MIN, INT_MAX, 1);
    // With an increment of INT_MAX the value after 1 would be 2^31, past the upper bound and past
    // int, so 1 is the only factor. In steps of 2 from 1 the odd numbers are listed, INT_MAX among
    // them, and 2 is not.
    const ArvFactors only1 = Both(1, INT_MAX, INT_MAX), odd = Both(1, INT_MAX, 2);
    const ArvFactors fake = Both(1, 16, 1);
    EXPECT_EQ(6, ArvPlanFactor(&upTo2To31, 2048, 2048, 320, 240));
    EXPECT_EQ(6, ArvPlanFactor(&wholeInt, 2048, 2048, 320, 240));
    EXPECT_EQ(1, ArvPlanFactor(&only1, 2048, 2048, 320, 240));
    // A sensor side below 0 can cover nothing, yet the answer is still 1, a factor that can be
    // divided by.
    EXPECT_EQ(1, ArvPlanFactor(&fake, INT_MAX, INT_MIN, 320, 240));
    EXPECT_TRUE(ArvFactorListed(&odd, INT_MAX));
    EXPECT_FALSE(ArvFactorListed(&odd, 2));
}

// The flags ask for an even width, an even height and even offsets, in that order. YUV 4:2:2 pairs
// pixels along a row only; a Bayer mosaic repeats every 2 x 2 pixels, and an odd offset would also
// swap its colours.
const ArvRegionNeeds kRgb = {0, 0, 0}, kYuv = {1, 0, 0}, kBayer = {1, 1, 1};

// The region is planned in binned pixels, inside the sensor's centred 4:3 part. For 2048 x 2048
// binned 6 that part is rows 42.7 to 298.7. Rows 43 to 297 hold the 254 lines of the Mono case; on
// an even grid the start moves to 44 and the end to 298, still inside. A sensor cut to 65535 has
// its part start at row 8191.9, hence the offset of 8192.
TEST(CameraClaims, GenIcamRegionsSuitTheirFormatAndStayOnTheWindow) {
    const ArvRange any = {1, 65535, 1}, from0 = {0, 65535, 1};
    const ArvRange huge = {INT_MIN, INT_MAX, 1}, hugeEven = {INT_MIN, INT_MAX, 2};
    const struct {
        const char *camera;
        int sensorW, sensorH, factor;
        ArvRange width, height, offsetX, offsetY;
        ArvRegionNeeds needs;
        int result;
        ArvRegion region;
    } cases[] = {
        // Binned 5 to 387 x 243, whose window part is columns 31.5 to
        // 355.7: 324 wide would start on the room, so 322 from 32 (even).
        {"1936 x 1216 BayerRG12p binned 5", 1936, 1216, 5, any, any, from0, from0, kBayer, 0,
         {32, 0, 322, 242}},
        // Widths 1, 3, 5...: none even for YUV 4:2:2's pixel pairs.
        {"YUV 4:2:2, widths odd only", 2048, 2048, 6, {1, 2048, 2}, {1, 2048, 2}, from0, from0,
         kYuv, -1, {}},
        // Odd heights are taken: only the width pairs up.
        {"YUV 4:2:2, widths from 2 in 2s, heights odd", 2048, 2048, 6, {2, 2048, 2},
         {1, 2048, 2}, from0, from0, kYuv, 0, {0, 44, 340, 253}},
        {"Bayer, offsets odd only", 2048, 2048, 6, any, any, {1, 65535, 2}, {1, 65535, 2}, kBayer,
         -1, {}},
        {"Mono, offsets odd only", 2048, 2048, 6, any, any, {1, 65535, 2}, {1, 65535, 2}, kRgb, 0,
         {1, 43, 340, 254}},
        {"bounds of -2^31 to 2^31 - 1", 2048, 2048, 6, huge, huge, huge, huge, kRgb, 0,
         {0, 43, 340, 254}},
        {"bounds of -2^31 to 2^31 - 1, even grids, Bayer", 2048, 2048, 6, hugeEven, hugeEven,
         hugeEven, hugeEven, kBayer, 0, {0, 44, 340, 254}},
        // Offsets in 64s: 254 high fits no place within the part's rows
        // 42.7 to 298.7; a size 63 smaller does.
        {"offsets in steps of 64", 2048, 2048, 6, any, any, {0, 4096, 64}, {0, 4096, 64}, kRgb, 0,
         {0, 64, 340, 192}},
        // An offset that stops at 0 cannot reach the window: nearest it.
        {"offsets fixed at 0", 2048, 2048, 6, any, any, {0, 0, 1}, {0, 0, 1}, kRgb, 0,
         {0, 0, 340, 254}},
        {"a sensor of 2^31 - 1 is one of 65535", INT_MAX, INT_MAX, 1, any, any, from0, from0, kRgb,
         0, {0, 8192, 65534, 49150}},
        {"no sensor", 0, 2048, 1, any, any, from0, from0, kRgb, -1, {}},
        {"a factor of 0", 640, 480, 0, any, any, from0, from0, kRgb, 0, {0, 0, 640, 480}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.camera);
        ArvRegion r = {-1, -1, -1, -1};
        ASSERT_EQ(c.result, ArvPlanRegion(c.sensorW, c.sensorH, c.factor, &c.width, &c.height,
                                          &c.offsetX, &c.offsetY, c.needs, &r));
        // A refused plan has no region to compare, and what r holds then is left unchecked.
        if (c.result != 0) continue;
        EXPECT_EQ(c.region.x, r.x);
        EXPECT_EQ(c.region.y, r.y);
        EXPECT_EQ(c.region.width, r.width);
        EXPECT_EQ(c.region.height, r.height);
    }
}

// A random int, often one of the values firmware gets wrong.
int Hostile(std::mt19937 &g, int lo, int hi) {
    // These ignore lo and hi: a caller asking for 300 to 5000 can still get INT_MIN or 0, about
    // once in eight draws.
    static const int kOdd[] = {INT_MIN, -1, 0, 1, 2, 3, 7, 15, 65535, 65536, INT_MAX};
    if (g() % 8 == 0) return kOdd[g() % (sizeof kOdd / sizeof kOdd[0])];
    // The standard fixes what mt19937 yields but leaves this distribution's method to the library,
    // so a seed repeats its offers with one library and may give others with another.
    return std::uniform_int_distribution<int>(lo, hi)(g);
}

// Half the ranges go through ArvTrustRange first and the other half are handed over raw, so the
// planner has to cope with bounds such as INT_MIN or an increment of 0 by itself.
ArvRange RandomRange(std::mt19937 &g, int least) {
    int lo = Hostile(g, least, 64), inc = Hostile(g, 1, 16);
    int hi = g() % 4 == 0 ? Hostile(g, 0, 70000) : Hostile(g, 300, 5000);
    if (g() % 2) {
        ArvRange r;
        if (ArvTrustRange(lo, hi, inc, least, &r) < 0) return kAbsent;
        return r;
    }
    return ArvRange{lo, hi, inc};
}

bool OnGrid(const ArvRange &r, int v) {
    // An increment of 0 or less counts as 1, which also keeps the remainder defined. The
    // difference is taken in long long because 340 less a lo of INT_MIN is 2147483988, more than
    // an int holds.
    long long step = r.inc > 0 ? r.inc : 1;
    return v >= r.lo && v <= r.hi && ((long long)v - r.lo) % step == 0;
}

// Bytes enough for a frame of any format taken, at 16 bits a sample.
bool Converts(const ArvFormat *f, int w, int h) {
    // Six bytes a pixel are three samples of 16 bits. The vector starts as zeros, so the converter
    // reads defined values, and only its acceptance of the size is tested here.
    std::vector<unsigned char> src((size_t)w * h * 6 + 16), rgb((size_t)w * h * 3);
    return ArvPixelsToRgb(f->pixels, src.data(), rgb.data(), w, h) == 0;
}

// Each round follows the order factor, ranges, format, region, because the plan needs the factor
// and the format's pixel units. A refusal is a valid outcome; a region that is given must lie on
// the binned sensor, on the ranges' grids and on the format's pixel groups.
TEST(CameraClaims, RandomGenIcamOffersPlanOnlyRegionsTheConvertersAndScalerTake) {
    std::mt19937 g(31);
    int count = 0;
    const ArvFormat *formats[] = {ArvFormatNamed("YUV422_8"), ArvFormatNamed("BayerRG8"),
                                  ArvFormatNamed("Mono8"), ArvFormatNamed("RGB8")};
    for (const ArvFormat *f : formats) ASSERT_NE(nullptr, f);
    int planned = 0, inPart = 0;
    for (int n = 0; n < 4000; n++) {
        int sw = g() % 16 == 0 ? Hostile(g, 1, 70000) : Hostile(g, 100, 4000);
        int sh = g() % 16 == 0 ? Hostile(g, 1, 70000) : Hostile(g, 100, 4000);
        ArvFactors factors = {RandomRange(g, 1), RandomRange(g, 1)};
        int k = ArvPlanFactor(&factors, sw, sh, 320, 240);
        // Even when neither factor range holds a usable value the answer must be at least 1, since
        // k divides the sensor's sides below.
        ASSERT_GE(k, 1);
        ArvRange w = RandomRange(g, 1), h = RandomRange(g, 1);
        bool free = g() % 3 == 0;  // offsets anywhere, as most cameras take them
        ArvRange x = free ? ArvRange{0, 65535, 1 + (int)(g() % 2)} : RandomRange(g, 0);
        ArvRange y = free ? ArvRange{0, 65535, 1 + (int)(g() % 2)} : RandomRange(g, 0);
        const ArvFormat *f = formats[g() % 4];
        int unitW, unitH;
        ArvPixelsUnits(f->pixels, &unitW, &unitH);
        // The needs come from the format's own units: a group two pixels wide needs an even width,
        // and one that is also two lines high needs an even height and even offsets.
        ArvRegionNeeds needs = {unitW > 1, unitH > 1, unitH > 1};
        ArvRegion r;
        count++;
        if (ArvPlanRegion(sw, sh, k, &w, &h, &x, &y, needs, &r) != 0) continue;
        planned++;
        SCOPED_TRACE(testing::Message() << sw << " x " << sw << " / " << k << " " << f->name
                                        << ": " << r.x << ", " << r.y << ", " << r.width
                                        << " x " << r.height);
        // A side above 65535 counts as 65535 before binning, the same limit ArvTrustRange puts on
        // a range. A side of 0 or less leaves no room here, so planning a region on it would fail
        // the checks that follow.
        long long bw = (sw > 65535 ? 65535 : sw) / k, bh = (sh > 65535 ? 65535 : sh) / k;
        ASSERT_GE(r.width, 1);
        ASSERT_GE(r.height, 1);
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        ASSERT_LE(r.x + (long long)r.width, bw);
        ASSERT_LE(r.y + (long long)r.height, bh);
        EXPECT_TRUE(OnGrid(w, r.width));
        EXPECT_TRUE(OnGrid(h, r.height));
        // An empty offset range means the camera offers no offset, and the region must then start
        // at 0.
        EXPECT_TRUE(x.hi < x.lo ? r.x == 0 : OnGrid(x, r.x));
        EXPECT_TRUE(y.hi < y.lo ? r.y == 0 : OnGrid(y, r.y));
        EXPECT_EQ(0, r.width % unitW);
        EXPECT_EQ(0, r.height % unitH);
        if (needs.evenOffsets) {
            EXPECT_EQ(0, (r.x | r.y) % 2);
        }
        FrameScaler *s = FrameScalerNew(r.width, r.height, FRAME_WIDTH, FRAME_HEIGHT);
        EXPECT_NE(nullptr, s);
        FrameScalerFree(s);
        // A region can come near 65535 x 49150, whose buffers would take many gigabytes. Up to
        // 400000 pixels they stay below 4 MB.
        if ((long long)r.width * r.height <= 400000) {
            EXPECT_TRUE(Converts(f, r.width, r.height));
        }
        // The window fills the sensor's centred 4:3 part: with offsets free
        // to go there, the region shows nothing beside it.
        double side = (double)sw * 3 > (double)sh * 4 ? sh * 4.0 / 3 : sw;
        // side is the 4:3 part's width and other its height. 1936 x 1216 is too wide, so they are
        // 1621.3 and 1216; 2048 x 2048 is too tall, so they are 2048 and 1536. The equality is
        // exact, as side is either a copy of sw or smaller.
        double other = side == sw ? sw * 3.0 / 4 : sh;
        // The region must be at least two binned pixels smaller than the part each way. Offsets
        // here go in steps of 1 or 2, so the first one on the grid lies less than 2 past the
        // part's edge and the region still fits. Sensors beyond 65535 are left out because the
        // plan works on the cut size, not on sw and sh.
        if (free && sw <= 65535 && sh <= 65535 && x.hi >= x.lo && y.hi >= y.lo &&
            r.width * k <= side - 2 * k && r.height * k <= other - 2 * k) {
            inPart++;
            // Multiplying by k turns binned pixels back into sensor pixels. The slack of 1e-9
            // absorbs the rounding of thirds in side.
            EXPECT_GE(r.x * (double)k, (sw - side) / 2 - 1e-9);
            EXPECT_LE((r.x + r.width) * (double)k, (sw + side) / 2 + 1e-9);
            EXPECT_GE(r.y * (double)k, (sh - other) / 2 - 1e-9);
            EXPECT_LE((r.y + r.height) * (double)k, (sh + other) / 2 + 1e-9);
        }
    }
    // The offers were not all refused, nor all trivially out of the part.
    EXPECT_GT(planned, count / 4);
    // The position checks above run only under their condition, so this makes sure they were
    // reached often enough to mean something.
    EXPECT_GT(inPart, 100);
}

// The Aravis and the dc1394 converters must give the same answer for a size. 340 x 253 is taken as
// YUV 4:2:2, whose pairs lie along a row, but refused as a mosaic, which needs both sides even.
TEST(CameraClaims, ConvertersRefuseSizesOffTheirPixelGroups) {
    // Each converter's output exactly as large as the frame, so that a
    // write past either end shows under the sanitizers.
    const struct {
        const char *what;
        int w, h;
        int result;  // of every converter below
    } cases[] = {{"339 x 253", 339, 253, -1}, {"340 x 253", 340, 253, 0}, {"1 x 1", 1, 1, -1},
                 {"0 x 2", 0, 2, -1}};
    const ArvFormat *yuv = ArvFormatNamed("YUV422_8");
    ASSERT_NE(nullptr, yuv);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A width of 0 is counted as 1 for the buffers only, so the converters get real memory and
        // have to refuse the size itself.
        size_t n = (size_t)(c.w > 0 ? c.w : 1) * c.h;
        std::vector<unsigned char> src(n * 2 + 4), rgb(n * 3);
        EXPECT_EQ(c.result, ArvPixelsToRgb(yuv->pixels, src.data(), rgb.data(), c.w, c.h));
        EXPECT_EQ(c.result, FrameToRgb8(src.data(), rgb.data(), (uint32_t)c.w, (uint32_t)c.h,
                                        DC1394_COLOR_CODING_YUV422, 8));
    }
    // A mosaic in 2 x 2 cells: odd either way is refused.
    const ArvFormat *bayer = ArvFormatNamed("BayerRG8");
    ASSERT_NE(nullptr, bayer);
    const int sizes[][3] = {{340, 253, -1}, {339, 254, -1}, {340, 254, 0}};
    for (const auto &z : sizes) {
        std::vector<unsigned char> src((size_t)z[0] * z[1]), rgb((size_t)z[0] * z[1] * 3);
        EXPECT_EQ(z[2], ArvPixelsToRgb(bayer->pixels, src.data(), rgb.data(), z[0], z[1]))
            << z[0] << " x " << z[1];
        EXPECT_EQ(z[2], BayerToRgb8(src.data(), rgb.data(), (uint32_t)z[0], (uint32_t)z[1],
                                    DC1394_COLOR_FILTER_RGGB))
            << z[0] << " x " << z[1];
    }
}

// The bus carries 8000 packets a second, so the rate is 8000 over the packets a frame takes,
// rounded up. 307200 bytes in packets of 4096 are 75 packets, about 106.7 frames a second. The
// largest byte count is half of LLONG_MAX so that the rounding sum in the table fits a long long
// too.
TEST(CameraClaims, Format7PacketSizesHoldForAnyUnitAndMaximum) {
    const struct {
        long long bytes;
        int unit, max;
        int packet;
        double fps;
    } cases[] = {
        {1, INT_MAX, INT_MAX, INT_MAX, 8000},
        {1LL << 40, 4, 4096, 4096, 8000.0 / (double)((1LL << 40) / 4096)},
        {LLONG_MAX / 2, INT_MAX, INT_MAX, INT_MAX,
         8000.0 / (double)((LLONG_MAX / 2 + INT_MAX - 1) / INT_MAX)},
        {307200, 0, 0, 0, 0},
        {307200, -4, 4096, 4096, 8000.0 / 75},  // a unit below 0 is none: the largest only
        {307200, INT_MAX, 4096, 0, 0},
        {307200, 4, INT_MIN, 0, 0},
        {0, 4, 4096, 0, 0},
    };
    for (const auto &c : cases) {
        double fps = -1;
        EXPECT_EQ(c.packet, IidcFormat7Packet(c.bytes, c.unit, c.max, &fps)) << c.bytes;
        // A packet of 0 means no size fits, and the rate is then not compared.
        if (c.packet) {
            EXPECT_NEAR(c.fps, fps, 1e-9) << c.bytes;
        }
    }
}

// The rate rule by brute force over every packet size: 30 exactly, else
// the nearest faster, else the fastest; the smallest packet for it.
int PacketByEveryValue(long long bytes, int unit, int max, double *fps) {
    // Without a unit the only packet size is the largest, so the loop below runs once. A unit
    // larger than the maximum leaves no size at all.
    if (unit <= 0) unit = max;
    if (unit <= 0 || max < unit || bytes <= 0) return 0;
    int best = 0;
    double bestFps = 0;
    for (int b = unit; b <= max; b += unit) {
        double rate = 8000.0 / (double)((bytes + b - 1) / b);
        // Above 30 a slower rate wins, and at 30 or below a faster one, but never over a best
        // already above 30. Whole packets give 30.08 at 266 and 29.96 at 267. For 307200 bytes,
        // unit 4, that makes 1156 the choice: 1152 needs 267 packets, 1156 needs 266. Larger
        // packets with an equal rate do not replace it, so the smallest stays.
        bool better = !best || (rate > 30 && (bestFps <= 30 || rate < bestFps - 1e-9)) ||
                      (rate <= 30 && bestFps <= 30 && rate > bestFps + 1e-9);
        if (better) {
            best = b;
            bestFps = rate;
        }
    }
    *fps = bestFps;
    return best;
}

TEST(CameraClaims, Format7PacketSizeIsTheRateRulesOverRandomFrames) {
    std::mt19937 g(7);
    for (int n = 0; n < 3000; n++) {
        // Large frames reach the slow side of the rule: 3000000 bytes in packets of 8191 take 367
        // packets, 21.8 frames a second. Frames up to 20000 bytes are mostly on the fast side.
        // Units of 0 and maxima below the unit come up as well.
        long long bytes = g() % 3 ? g() % 3000000 + 1 : g() % 20000 + 1;
        int unit = (int)(g() % 64), max = (int)(g() % 8192);
        double want = -1, got = -1;
        int expected = PacketByEveryValue(bytes, unit, max, &want);
        ASSERT_EQ(expected, IidcFormat7Packet(bytes, unit, max, &got))
            << bytes << " bytes, unit " << unit << ", max " << max;
        if (expected) {
            ASSERT_NEAR(want, got, 1e-9);
        }
    }
}

// Each bad offer has one field that cannot be true, and the reason written must name that field.
// The offer is then put before a plain mono mode, which must be the one picked.
TEST(CameraClaims, Format7ModesThatCannotBeTrueAreLeftOutAndSaid) {
    IidcOffer units0 = Format7(0, 1280, 960, 1u << IIDC_YUV422, 0);
    units0.unitW = 0;
    IidcOffer packets0 = Format7(1, 640, 480, 1u << IIDC_YUV422, 0);
    packets0.packetMax = 0;
    IidcOffer unitPastMax = Format7(2, 640, 480, 1u << IIDC_YUV422, 0);
    unitPastMax.packetUnit = 8192;
    IidcOffer noImage = Format7(3, 0, 480, 1u << IIDC_YUV422, 0);
    IidcOffer sizeUnitPastImage = Format7(4, 640, 480, 1u << IIDC_YUV422, 0);
    // One line more than the image has, so no multiple of the unit fits in it.
    sizeUnitPastImage.unitH = 481;
    IidcOffer mono = {};
    mono.format = 0;
    mono.mode = 5;
    mono.width = 640;
    mono.height = 480;
    mono.codings = 1u << IIDC_MONO8;
    mono.rates = 1u << 4;
    const struct {
        IidcOffer offer;
        const char *what;
    } bad[] = {{units0, "size units"}, {packets0, "packet sizes"}, {unitPastMax, "packet sizes"},
               {noImage, "largest image"}, {sizeUnitPastImage, "size units"}};
    for (const auto &b : bad) {
        // Starts empty so that strstr reads a proper string even if nothing is written to it.
        char why[320] = "";
        EXPECT_EQ(-1, IidcOfferClaims(&b.offer, why, sizeof why));
        EXPECT_NE(nullptr, std::strstr(why, b.what)) << why;
        EXPECT_NE(nullptr, std::strstr(why, "cannot be true")) << why;
        // Colour would win over mono, were the mode believed.
        IidcOffer offers[2] = {b.offer, mono};
        IidcPick pick;
        EXPECT_EQ(1, IidcChooseMode(offers, 2, 1, 4, &pick)) << why;
    }
    char why[320];
    EXPECT_EQ(0, IidcOfferClaims(&mono, why, sizeof why));
    IidcOffer good = Format7(0, 1280, 960, 1u << IIDC_YUV422, 0);
    EXPECT_EQ(0, IidcOfferClaims(&good, why, sizeof why));
}

TEST(CameraClaims, Format7RegionsAreEvenOnOddUnits) {
    // 1280 x 960 with units 15 x 7 was 1275 x 959 YUV 4:2:2: now the even
    // multiples of the units, 30 and 14.
    IidcOffer o = Format7(0, 1280, 960, 1u << IIDC_YUV422, 0);
    // The unit of 15 becomes 30 and that of 7 becomes 14, the smallest even multiples. 42 times 30
    // is 1260 and 68 times 14 is 952, the most that fit in 1280 x 960.
    o.unitW = 15;
    o.unitH = 7;
    // Position units of 0 fall back to the size units. The 20 columns and 8 lines left over are
    // less than one even step of 30 or 14, so the region can only start at 0, 0.
    o.unitX = 0;
    o.unitY = 0;
    IidcPick pick;
    ASSERT_EQ(0, IidcChooseMode(&o, 1, 1, 4, &pick));
    EXPECT_EQ(IIDC_YUV422, pick.coding);
    EXPECT_EQ(1260, pick.width);
    EXPECT_EQ(952, pick.height);
    EXPECT_EQ(0, pick.left);
    EXPECT_EQ(0, pick.top);
}

// One to three offers with random fields go to IidcChooseMode, and the pick is checked against the
// offer it came from. Having no pick is allowed; a pick that breaks its offer's units, image size
// or packet limit is not.
TEST(CameraClaims, RandomIidcOffersPickOnlyModesTheConvertersAndScalerTake) {
    std::mt19937 g(1394);
    const unsigned kCodings[] = {1u << IIDC_YUV422, 1u << IIDC_RAW8, 1u << IIDC_MONO8,
                                 1u << IIDC_RGB8, (1u << IIDC_RAW8) | (1u << IIDC_MONO8),
                                 1u << IIDC_RAW16, 0};
    int picked = 0;
    for (int n = 0; n < 20000; n++) {
        IidcOffer offers[3];
        int count = 1 + (int)(g() % 3);
        for (int i = 0; i < count; i++) {
            IidcOffer &o = offers[i];
            o = Format7(i, Hostile(g, 2, 4000), Hostile(g, 2, 3000), kCodings[g() % 7],
                        (int)(g() % 2));
            // libdc1394's inquiry fields are 16 bits; the pick holds beyond.
            o.unitW = Hostile(g, 0, 33);
            o.unitH = Hostile(g, 0, 33);
            o.unitX = Hostile(g, 0, 33);
            o.unitY = Hostile(g, 0, 33);
            o.packetUnit = Hostile(g, 0, 64);
            o.packetMax = Hostile(g, 0, 16384);
        }
        IidcPick pick;
        int i = IidcChooseMode(offers, count, 1, 4, &pick);
        if (i < 0) continue;
        picked++;
        const IidcOffer &o = offers[i];
        SCOPED_TRACE(testing::Message() << o.width << " x " << o.height << " units " << o.unitW
                                        << " x " << o.unitH << ", " << o.unitX << " x "
                                        << o.unitY << ": " << pick.left << ", " << pick.top
                                        << ", " << pick.width << " x " << pick.height);
        // The offer picked must itself be believable. This stands before the remainders below
        // because it rules out a size unit of 0, which they could not divide by.
        ASSERT_EQ(0, IidcOfferClaims(&o, nullptr, 0));
        ASSERT_GE(pick.width, 2);
        ASSERT_GE(pick.height, 2);
        ASSERT_GE(pick.left, 0);
        ASSERT_GE(pick.top, 0);
        // Added in long long, so a sum past INT_MAX fails the check instead of overflowing.
        ASSERT_LE(pick.left + (long long)pick.width, o.width);
        ASSERT_LE(pick.top + (long long)pick.height, o.height);
        EXPECT_EQ(0, pick.width % 2);
        EXPECT_EQ(0, pick.height % 2);
        EXPECT_EQ(0, pick.left % 2);
        EXPECT_EQ(0, pick.top % 2);
        EXPECT_EQ(0, pick.width % o.unitW);
        EXPECT_EQ(0, pick.height % o.unitH);
        EXPECT_EQ(0, pick.left % (o.unitX > 0 ? o.unitX : o.unitW));
        EXPECT_EQ(0, pick.top % (o.unitY > 0 ? o.unitY : o.unitH));
        // With no packet unit the maximum takes its place, and together with the next check that
        // leaves the maximum itself as the only packet above 0.
        int unit = o.packetUnit > 0 ? o.packetUnit : o.packetMax;
        EXPECT_EQ(0, pick.packetBytes % unit);
        EXPECT_LE(pick.packetBytes, o.packetMax);
        EXPECT_GT(pick.framesPerSecond, 0);
        EXPECT_TRUE(IidcCodingShown(pick.coding, 7));
        FrameScaler *s = FrameScalerNew(pick.width, pick.height, FRAME_WIDTH, FRAME_HEIGHT);
        EXPECT_NE(nullptr, s);
        FrameScalerFree(s);
    }
    // More than a quarter of the rounds must end in a pick, or the checks in the loop would have
    // seen too few modes.
    EXPECT_GT(picked, 5000);
}

}  // namespace
