// Which mode an IIDC camera runs in, from what it offers: the choosing
// order, the rate rule and Format 7's packet size and region.
#include "platform/camera_driver/dc1394/iidc_mode_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/camera_driver/iidc_offers.h"

namespace {

// Bit n of a rates mask stands for rate code n, so bits 2, 3 and 4 offer 7.5, 15 and 30 frames/s;
// the cases below also use bit 1 for 3.75 and bit 5 for 60.
const unsigned k7_5To30 = (1u << 2) | (1u << 3) | (1u << 4);

// Builds a fixed-rate offer with exactly one coding. The fields it doesn't set, such as
// filterKnown and the Format 7 units and packet sizes, stay zero from the empty initializer.
IidcOffer Fixed(int format, int mode, int w, int h, int coding, unsigned rates) {
    IidcOffer o = {};
    o.format = format;
    o.mode = mode;
    o.width = w;
    o.height = h;
    o.codings = 1u << coding;
    o.rates = rates;
    return o;
}

const IidcOffer kYuv320 = Fixed(0, 1, 320, 240, IIDC_YUV422, k7_5To30);
const IidcOffer kYuv640 = Fixed(0, 3, 640, 480, IIDC_YUV422, k7_5To30);
const IidcOffer kMono640 = Fixed(0, 5, 640, 480, IIDC_MONO8, k7_5To30);
// Both codings are offered together so that filterKnown alone decides between RAW8 and Mono8.
const unsigned kBayer = (1u << IIDC_RAW8) | (1u << IIDC_MONO8);

struct Case {
    const char *name;
    std::vector<IidcOffer> offers;
    // An index into offers, not a camera mode number.
    int offer;              // the one picked, -1 none
    const char *mode;       // its name as the program says it
    // Format 7 rates are written as 8000 over the packets in a frame. For 1280 x 960 RGB8, 3686400
    // bytes in 4096-byte packets take 900 packets, about 8.9 frames/s.
    double fps;
};

const Case kCases[] = {
    {"what the program asks for, where offered", {kMono640, kYuv640, kYuv320}, 2,
     "320 x 240 YUV 4:2:2", 30},
    {"mono only", {kMono640}, 0, "640 x 480 Mono8", 30},
    {"mode 1 at 60 and faster: the nearest faster rate",
     {Fixed(0, 1, 320, 240, IIDC_YUV422, (1u << 5) | (1u << 6) | (1u << 7))}, 0,
     "320 x 240 YUV 4:2:2", 60},
    {"no rate of 30 or faster: the fastest", {Fixed(0, 3, 640, 480, IIDC_YUV422, 3)}, 0,
     "640 x 480 YUV 4:2:2", 3.75},
    {"colour before mono, even at a slower rate",
     {kMono640, Fixed(0, 3, 640, 480, IIDC_YUV422, 1u << 3)}, 1, "640 x 480 YUV 4:2:2", 15},
    {"the smallest covering mode before a larger one",
     {Fixed(2, 0, 1280, 960, IIDC_YUV422, k7_5To30), Fixed(1, 0, 800, 600, IIDC_YUV422, k7_5To30)},
     1, "800 x 600 YUV 4:2:2", 30},
    {"a larger mode at 30 before a smaller one that cannot keep up",
     {Fixed(0, 1, 320, 240, IIDC_YUV422, 1u << 2), kYuv640}, 1, "640 x 480 YUV 4:2:2", 30},
    {"a mode too small only when nothing covers 320 x 240",
     {Fixed(0, 0, 160, 120, IIDC_YUV444, k7_5To30), kMono640}, 1, "640 x 480 Mono8", 30},
    {"nothing covers: the largest", {Fixed(0, 0, 160, 120, IIDC_YUV444, k7_5To30)}, 0,
     "160 x 120 YUV 4:4:4", 30},
    {"the binned Format 7 mode before the full one, RAW8 with its filter",
     {Format7(0, 1280, 960, kBayer, 1), Format7(1, 640, 480, kBayer, 1)}, 1,
     "640 x 480 RAW8 (Format 7 mode 1)", 8000.0 / 266},
    {"RAW8 whose filter is unknown: Mono8 before it",
     {Format7(1, 640, 480, kBayer, 0)}, 0, "640 x 480 Mono8 (Format 7 mode 1)", 8000.0 / 266},
    {"Format 7 full resolution: the fastest its packets allow",
     {Format7(0, 1280, 960, 1u << IIDC_MONO8, 0)}, 0, "1280 x 960 Mono8 (Format 7 mode 0)",
     8000.0 / 300},
    {"a 5:4 sensor runs its centred 4:3 part",
     {Format7(0, 1280, 1024, 1u << IIDC_RGB8, 0)}, 0, "1280 x 960 RGB8 (Format 7 mode 0)",
     8000.0 / 900},
    {"format 0 at 30 before Format 7 of the same size",
     {Format7(0, 640, 480, 1u << IIDC_YUV422, 0), kYuv640}, 1, "640 x 480 YUV 4:2:2", 30},
    {"nothing the backend can show", {Format7(0, 640, 480, 1u << IIDC_RAW16, 1)}, -1, "", 0},
};

TEST(IidcModeChoice, PicksByTheDocumentedOrder) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        IidcPick pick;
        // The 1 and 4 match kYuv320's mode number and the rate bit for 30 frames/s.
        int got = IidcChooseMode(c.offers.data(), (int)c.offers.size(), 1, 4, &pick);
        // Has to be an assert, because got indexes the offers below; a failure ends the test and
        // the remaining cases don't run.
        ASSERT_EQ(c.offer, got);
        EXPECT_EQ(c.offer, pick.offer);
        // With nothing picked there is no offer to look up, so the case's empty name and zero rate
        // are not compared.
        if (got < 0) continue;
        const IidcOffer &o = c.offers[(size_t)got];
        char name[96];
        // The size comes from the pick, not the offer: a 1280 x 1024 Format 7 offer is named 1280
        // x 960 after its cut to 4:3.
        IidcModeName(o.format, o.mode, pick.width, pick.height, pick.coding, name, sizeof name);
        EXPECT_EQ(std::string(c.mode), name);
        EXPECT_NEAR(c.fps, pick.framesPerSecond, 1e-9);
        // Binds for Format 7 alone, whose rate follows from the packet size: its rate code must be
        // -1.
        EXPECT_EQ(o.format == 7 ? -1 : pick.rateCode, pick.rateCode);
    }
}

TEST(IidcModeChoice, Format7RegionIsTheCentred43PartOnItsUnits) {
    struct {
        // Sizes must be multiples of unitW and unitH, offsets multiples of unitX and unitY.
        int w, h, unitW, unitH, unitX, unitY;
        int left, top, width, height;
    } cases[] = {
        {1280, 960, 8, 2, 2, 2, 0, 0, 1280, 960},
        {1280, 1024, 8, 2, 2, 2, 0, 32, 1280, 960},
        // The window's part is columns 133.3 to 1466.7: 1328 wide (1332 onto
        // 16s) has no place on 16s within it, so 1312 wide from 144.
        {1600, 1000, 16, 4, 16, 4, 144, 0, 1312, 1000},
        // Part 57 to 697: 640 wide would start at the odd 57; 636 wide
        // from 60 keeps it even and within.
        {754, 480, 4, 2, 1, 1, 60, 0, 636, 480},
    };
    for (const auto &c : cases) {
        IidcOffer o = Format7(0, c.w, c.h, 1u << IIDC_MONO8, 0);
        // Replaces the common units that Format7 filled in with the case's own.
        o.unitW = c.unitW;
        o.unitH = c.unitH;
        o.unitX = c.unitX;
        o.unitY = c.unitY;
        int left, top, width, height;
        IidcFormat7Region(&o, &left, &top, &width, &height);
        EXPECT_EQ(c.left, left) << c.w << " x " << c.h;
        EXPECT_EQ(c.top, top) << c.w << " x " << c.h;
        EXPECT_EQ(c.width, width) << c.w << " x " << c.h;
        EXPECT_EQ(c.height, height) << c.w << " x " << c.h;
        // Checked apart from the units, since a unitX of 1 would allow an odd offset. Even offsets
        // keep a 2 x 2 colour filter pattern in the same phase.
        EXPECT_EQ(0, left % 2);
        EXPECT_EQ(0, top % 2);
    }
}

TEST(IidcModeChoice, Format7PacketSizeGivesTheRateRule) {
    struct {
        long long bytes;
        int unit, max;
        // At 8000 packets a second, 30 frames/s leaves at most 266 packets a frame. 307200 bytes
        // over 266 is 1154.9, which rounds up to 1156 in units of 4.
        int packet;   // 0: none fits
        int packets;  // per frame, so 8000 / packets frames/s
    } cases[] = {
        {307200, 4, 4096, 1156, 266},    // just faster than 30
        {1228800, 4, 4096, 4096, 300},   // 30 out of reach: the fastest
        {153600, 0, 2048, 2048, 75},     // no unit: the largest packet only
        {307200, 8, 4, 0, 0},            // a unit larger than the largest packet
        {8000, 4, 4096, 32, 250},         // small frames: the slowest rate above 30
    };
    for (const auto &c : cases) {
        double fps = -1;
        int packet = IidcFormat7Packet(c.bytes, c.unit, c.max, &fps);
        EXPECT_EQ(c.packet, packet) << c.bytes;
        // A packet of 0 would be a divisor in the next check.
        if (!c.packet) continue;
        // Rounds up, as a partly filled last packet still takes a slot: 307200 / 1156 is 265.7, so
        // 266.
        EXPECT_EQ(c.packets, (int)((c.bytes + packet - 1) / packet)) << c.bytes;
        EXPECT_NEAR(8000.0 / c.packets, fps, 1e-9) << c.bytes;
    }
}

}  // namespace
