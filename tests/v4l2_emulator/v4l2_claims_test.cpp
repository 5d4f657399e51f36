// What the V4L2 backend reads of a driver that answers nonsense, over a
// stand-in for libv4l2's v4l2_ioctl (this executable's own, which the
// driver layer's calls reach first): lists answered at every index, frame
// intervals of 7/4294967295 and 4294967295/1 or with a term of 0, sizes of
// 0 or 2^32 - 1, nine rates with 30 the ninth, a size with no interval.
// Every read ends, every offer is one that can be true, and a random few
// thousand drivers give only offers the choice and the scaler can use.
#include "platform/camera_driver/frame_scaler.h"
#include "platform/camera_driver/v4l2/v4l2_device.h"
#include "platform/camera_driver/v4l2/v4l2_modes.h"

#include <errno.h>
#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct StandInSize {
    v4l2_frmsizeenum size;               // type and its discrete or stepwise part
    std::vector<v4l2_frmivalenum> rates; // type and its discrete or stepwise part
    bool everyRateIndex;                 // answers every ENUM_FRAMEINTERVALS index
};

struct StandIn {
    std::vector<StandInSize> sizes;
    bool everySizeIndex;   // answers every ENUM_FRAMESIZES index
    v4l2_fract gparm;      // what G_PARM says
    bool sparmSent;
    v4l2_fract sparm;      // what S_PARM was given
    long long calls;
};

// Global because v4l2_ioctl takes no context of the test's. Each case starts by assigning
// `StandIn{}`, so that no setting, recorded S_PARM or call count carries over from the case
// before.
StandIn device;

// Answers as an ioctl does: 0 with `arg` filled in, or -1 with errno set. Every request refused by
// a `break`, and every request not listed here, ends in EINVAL, which is also how a V4L2 driver
// says that an enumeration is over.
int Answer(unsigned long request, void *arg) {
    device.calls++;
    switch (request) {
    case VIDIOC_ENUM_FRAMESIZES: {
        v4l2_frmsizeenum *fs = (v4l2_frmsizeenum *)arg;
        if (device.sizes.empty()) break;
        if (fs->index >= device.sizes.size() && !device.everySizeIndex) break;
        // The assignment below overwrites the whole struct, the caller's index included, so the
        // index is kept and put back. It wraps where every index is answered: with one size
        // listed, index 255 gives size 0 again.
        unsigned index = fs->index;
        *fs = device.sizes[index % device.sizes.size()].size;
        fs->index = index;
        fs->pixel_format = V4L2_PIX_FMT_RGB24;
        return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        v4l2_frmivalenum *iv = (v4l2_frmivalenum *)arg;
        // The first size that fits answers alone, even if a later one has the same width and
        // height. A stepwise size fits whatever width and height are asked about, as its range is
        // not checked.
        for (const StandInSize &s : device.sizes) {
            bool stepwise = s.size.type != V4L2_FRMSIZE_TYPE_DISCRETE;
            if (!stepwise && (s.size.discrete.width != iv->width ||
                              s.size.discrete.height != iv->height))
                continue;
            // Leaves the loop only; the `break` after it leaves the switch and reaches EINVAL.
            if (s.rates.empty() || (iv->index >= s.rates.size() && !s.everyRateIndex)) break;
            // With two rates and `everyRateIndex`, index 5 gives 5 % 2 = 1, the second rate again,
            // so the list never ends by itself.
            v4l2_frmivalenum r = s.rates[iv->index % s.rates.size()];
            // Copied member by member, to keep the caller's index and size. `stepwise` and
            // `discrete` share a union, so the discrete interval has to be written last.
            iv->type = r.type;
            iv->stepwise = r.stepwise;
            if (r.type == V4L2_FRMIVAL_TYPE_DISCRETE) iv->discrete = r.discrete;
            return 0;
        }
        break;
    }
    // Any format is accepted, yet G_FMT says 640 x 480 in RGB24 whatever was set. That is the size
    // the rate test asks for.
    case VIDIOC_S_FMT:
        return 0;
    case VIDIOC_G_FMT: {
        v4l2_format *f = (v4l2_format *)arg;
        f->fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        f->fmt.pix.width = 640;
        f->fmt.pix.height = 480;
        return 0;
    }
    // The interval is only recorded. The caller's struct goes back unchanged, as if the driver had
    // taken the rate exactly.
    case VIDIOC_S_PARM:
        device.sparmSent = true;
        device.sparm = ((v4l2_streamparm *)arg)->parm.capture.timeperframe;
        return 0;
    case VIDIOC_G_PARM:
        ((v4l2_streamparm *)arg)->parm.capture.timeperframe = device.gparm;
        return 0;
    }
    errno = EINVAL;
    return -1;
}

}  // namespace

// The rest of libv4l2 that the device code names; nothing here opens one.
extern "C" int v4l2_ioctl(int, unsigned long int request, ...) {
    // The descriptor is ignored, so the tests can pass 3 or -1 without opening anything. The one
    // variable argument is read as a pointer, and Answer casts it by the request.
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    return Answer(request, arg);
}
extern "C" int v4l2_open(const char *, int, ...) {
    errno = ENOENT;
    return -1;
}
extern "C" int v4l2_close(int) { return 0; }

namespace {

v4l2_frmsizeenum Discrete(uint32_t w, uint32_t h) {
    v4l2_frmsizeenum fs;
    std::memset(&fs, 0, sizeof fs);
    fs.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    fs.discrete.width = w;
    fs.discrete.height = h;
    return fs;
}

// The same bounds and step serve for width and height. Nothing is put in order, so `lo` may exceed
// `hi` and `step` may be 0.
v4l2_frmsizeenum Stepwise(uint32_t lo, uint32_t hi, uint32_t step) {
    v4l2_frmsizeenum fs;
    std::memset(&fs, 0, sizeof fs);
    fs.type = V4L2_FRMSIZE_TYPE_STEPWISE;
    fs.stepwise = {lo, hi, step, lo, hi, step};
    return fs;
}

// An interval is seconds per frame, the inverse of a rate: Every(1, 30) is 30 frames/s, and
// Every(kMax, 1) is one frame in 4294967295 seconds.
v4l2_frmivalenum Every(uint32_t numerator, uint32_t denominator) {
    v4l2_frmivalenum iv;
    std::memset(&iv, 0, sizeof iv);
    iv.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    iv.discrete = {numerator, denominator};
    return iv;
}

// The shortest interval is the fastest rate, so `fastest` goes into `min`.
v4l2_frmivalenum Between(v4l2_fract fastest, v4l2_fract slowest) {
    v4l2_frmivalenum iv;
    std::memset(&iv, 0, sizeof iv);
    iv.type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
    iv.stepwise.min = fastest;
    iv.stepwise.max = slowest;
    iv.stepwise.step = {1, 1};
    return iv;
}

// A driver and what must be read of it. `listed` also counts sizes that yield no offer, and
// repeats: the endless list counts 256 and gives one offer. A `pickedFps` of 0 means the pick is a
// size with no known rate.
struct Case {
    const char *driver;
    std::vector<StandInSize> sizes;
    bool everySizeIndex;
    int listed;                            // sizes it listed
    std::vector<std::vector<double>> offers;  // per offer: width, height, then its rates
    double pickedFps;                      // -1: no pick
};

const uint32_t kMax = 4294967295u;

// Rates are expected in the order they are kept. Of nine, eight stay, and the 30 listed last
// stands where the 5 was, since 30 is the rate asked for. The range from 1/1000000 to 4294967295/1
// gives its fastest rate cut to 1000, and 30, which lies inside it. A size stating 15 frames/s is
// picked over one that states no rate.
const Case kCases[] = {
    {"a driver answering every ENUM_FRAMESIZES index", {{Discrete(640, 480), {Every(1, 30)}, false}},
     true, 256, {{640, 480, 30}}, 30},
    {"a driver answering every ENUM_FRAMEINTERVALS index",
     {{Discrete(640, 480), {Every(1, 30), Every(1, 15)}, true}}, false, 1, {{640, 480, 30, 15}},
     30},
    {"intervals 7/4294967295 and 4294967295/1, and terms of 0",
     {{Discrete(640, 480), {Every(7, kMax), Every(kMax, 1), Every(0, 30), Every(1, 0),
                            Every(1, 15)}, false}},
     false, 1, {{640, 480, 15}}, 15},
    {"nine rates, 30 listed ninth",
     {{Discrete(640, 480), {Every(1, 5), Every(1, 7), Every(1, 10), Every(1, 12), Every(1, 15),
                            Every(1, 20), Every(1, 24), Every(1, 27), Every(1, 30)}, false}},
     false, 1, {{640, 480, 30, 7, 10, 12, 15, 20, 24, 27}}, 30},
    {"a size with no interval, and one with only terms of 0",
     {{Discrete(640, 480), {}, false}, {Discrete(800, 600), {Every(0, 0), Every(0, 30)}, false}},
     false, 2, {{640, 480}, {800, 600}}, 0},
    {"a size at the driver's own rate after one at 15",
     {{Discrete(640, 480), {}, false}, {Discrete(800, 600), {Every(1, 15)}, false}}, false, 2,
     {{640, 480}, {800, 600, 15}}, 15},
    {"sizes of 0, 2^32 - 1 and 20000 x 20000",
     {{Discrete(0, 0), {Every(1, 30)}, false}, {Discrete(kMax, kMax), {Every(1, 30)}, false},
      {Discrete(20000, 20000), {Every(1, 30)}, false}},
     false, 3, {}, -1},
    {"a range of sizes in steps of 0, rates 1/1000000 to 4294967295/1",
     {{Stepwise(16, kMax, 0), {Between({1, 1000000}, {kMax, 1})}, false}}, false, 1,
     {{320, 240, 1000, 30}}, 30},
    {"a range of sizes in steps of 2^32 - 1", {{Stepwise(16, kMax, kMax), {Every(1, 30)}, false}},
     false, 1, {{16, 16, 30}}, 30},
    {"a range of sizes whose largest is below its smallest",
     {{Stepwise(640, 16, 1), {Every(1, 30)}, false}}, false, 1, {}, -1},
};

TEST(V4l2Claims, OffersHoldOnlyWhatCanBeTrueAndEveryReadEnds) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.driver);
        device = StandIn{};
        device.sizes = c.sizes;
        device.everySizeIndex = c.everySizeIndex;
        V4l2Offer offers[kV4l2MaxOffers];
        int listed = -1;
        int n = V4l2ReadOffers(3, offers, kV4l2MaxOffers, &listed);
        EXPECT_EQ(c.listed, listed);
        // Must stop the test on a mismatch, as the loop indexes both lists up to `n`.
        ASSERT_EQ((int)c.offers.size(), n);
        for (int i = 0; i < n; i++) {
            const std::vector<double> &want = c.offers[(size_t)i];
            EXPECT_EQ(want[0], offers[i].width);
            EXPECT_EQ(want[1], offers[i].height);
            std::vector<double> rates(offers[i].rates, offers[i].rates + offers[i].rateCount);
            EXPECT_EQ(std::vector<double>(want.begin() + 2, want.end()), rates);
        }
        V4l2Pick pick = {-1, -1};
        int i = V4l2ChooseMode(offers, n, 320, 240, 30, &pick);
        if (c.pickedFps < 0) {
            EXPECT_EQ(-1, i);
            continue;
        }
        ASSERT_GE(i, 0);
        EXPECT_DOUBLE_EQ(c.pickedFps, pick.framesPerSecond);
    }
}

// A whole rate is sent as 1 over itself, 7.5 as 1000/7500. For 0.0005 the denominator would be
// 0.5, and it has to become 1, not 0.
TEST(V4l2Claims, RatesAreSetWithoutATermOf0AndReadOnlyWhereTrue) {
    const struct {
        double fps;
        bool sent;
        v4l2_fract set;
    } sets[] = {
        {30, true, {1, 30}}, {7.5, true, {1000, 7500}}, {0.0005, true, {1000, 1}},
        {0, false, {0, 0}},  // the driver's own rate: S_PARM is left alone
        {1e12, false, {0, 0}},
    };
    for (const auto &s : sets) {
        // Without a fresh device, `sparmSent` would stay true from an earlier row and fail the
        // rows that expect no S_PARM.
        device = StandIn{};
        EXPECT_EQ(0, V4l2ApplyMode(-1, 640, 480, s.fps));
        EXPECT_EQ(s.sent, device.sparmSent) << s.fps;
        if (!s.sent) continue;
        EXPECT_EQ(s.set.numerator, device.sparm.numerator) << s.fps;
        EXPECT_EQ(s.set.denominator, device.sparm.denominator) << s.fps;
    }
    const struct {
        v4l2_fract said;
        double fps;  // 0: unknown
    } reads[] = {{{1, 30}, 30}, {{kMax, 1}, 0}, {{1, kMax}, 0}, {{0, 0}, 0}, {{1, 0}, 0},
                 {{0, 30}, 0}, {{1000, 7500}, 7.5}};
    for (const auto &r : reads) {
        device = StandIn{};
        device.gparm = r.said;
        V4l2Running running;
        // The read succeeds even where the interval makes no sense; only the rate is then reported
        // as 0.
        ASSERT_EQ(0, V4l2ReadRunning(-1, &running));
        EXPECT_DOUBLE_EQ(r.fps, running.framesPerSecond)
            << r.said.numerator << "/" << r.said.denominator;
    }
}

// Two times in three one of the awkward values, otherwise a number from 0 to 199.
uint32_t Term(std::mt19937 &g) {
    static const uint32_t kOdd[] = {0, 1, 7, 30, 1000, 1000000, 0x7fffffffu, kMax};
    return g() % 3 ? kOdd[g() % 8] : g() % 200;
}

TEST(V4l2Claims, RandomDriversGiveOnlyOffersTheChoiceAndScalerCanUse) {
    // A fixed seed, so a failure comes back on the next run of the same build.
    std::mt19937 g(4);
    int chosen = 0;
    for (int n = 0; n < 3000; n++) {
        device = StandIn{};
        device.everySizeIndex = g() % 10 == 0;
        int sizes = 1 + (int)(g() % 6);
        for (int s = 0; s < sizes; s++) {
            StandInSize size;
            // Three sizes in four are discrete, and each of their sides is an ordinary 16 to 2015
            // two times in three, so that enough drivers remain usable. Ranges are made of awkward
            // terms alone.
            size.size = g() % 4 ? Discrete(g() % 3 ? 16 + g() % 2000 : Term(g),
                                           g() % 3 ? 16 + g() % 2000 : Term(g))
                                : Stepwise(Term(g), Term(g), Term(g));
            // From none to 11, which covers sizes without a rate and lists longer than an offer
            // can hold.
            int rates = (int)(g() % 12);
            for (int r = 0; r < rates; r++)
                size.rates.push_back(g() % 5 ? Every(Term(g), Term(g))
                                             : Between({Term(g), Term(g)}, {Term(g), Term(g)}));
            size.everyRateIndex = g() % 10 == 0;
            device.sizes.push_back(size);
        }
        V4l2Offer offers[kV4l2MaxOffers];
        // With N entries read at most per list, a read costs up to N size queries and N interval
        // queries for each size, N * (N + 1) in all, which is the bound on `calls` below.
        int count = V4l2ReadOffers(3, offers, kV4l2MaxOffers, nullptr);
        ASSERT_GE(count, 0);
        ASSERT_LE(count, (int)kV4l2MaxOffers);
        // Each list is read to its bound at most.
        ASSERT_LE(device.calls, (long long)kV4l2MostEntries * (kV4l2MostEntries + 1));
        for (int i = 0; i < count; i++) {
            const V4l2Offer &o = offers[i];
            // The lower bounds also catch wrapping: 4294967295 forced into an int would be -1.
            ASSERT_GE(o.width, 1);
            ASSERT_GE(o.height, 1);
            ASSERT_LE(o.width, (int)kV4l2MostSide);
            ASSERT_LE(o.height, (int)kV4l2MostSide);
            ASSERT_LE(o.rateCount, (int)kV4l2MaxRates);
            for (int r = 0; r < o.rateCount; r++) {
                EXPECT_GE(o.rates[r], 0.0005);
                EXPECT_LE(o.rates[r], 1000);
            }
        }
        V4l2Pick pick = {-1, -1};
        int i = V4l2ChooseMode(offers, count, 320, 240, 30, &pick);
        // There is a pick exactly when there is an offer.
        ASSERT_EQ(count ? 1 : 0, i >= 0 ? 1 : 0);
        if (i < 0) continue;
        chosen++;
        const V4l2Offer &o = offers[i];
        // A pick of 0 frames/s is right only for an offer without rates. Otherwise it must equal a
        // listed rate exactly, not just come near one.
        bool listedRate = o.rateCount == 0 && pick.framesPerSecond == 0;
        for (int r = 0; r < o.rateCount; r++) listedRate |= o.rates[r] == pick.framesPerSecond;
        EXPECT_TRUE(listedRate);
        FrameScaler *s = FrameScalerNew(o.width, o.height, FRAME_WIDTH, FRAME_HEIGHT);
        EXPECT_NE(nullptr, s);
        FrameScalerFree(s);
    }
    // Keeps the test from passing idly: over a third of the 3000 drivers must have got as far as
    // the choice and the scaler.
    EXPECT_GT(chosen, 1000);
}

}  // namespace
