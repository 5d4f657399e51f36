// The arithmetic behind checked recordings: how much of each half a frame
// holds, band by band, whatever the camera's gain and offset do; when two
// frames are the same picture; and the camera's period from its stamps.
#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <vector>

#include "record/picture/frame_tiles.h"
#include "record/picture/half_fit.h"
#include "record/rig/camera_period.h"

namespace {

// Two pattern halves as tiles: a checkerboard of 40 / 200 and its
// inverse, or (low contrast) a picture at 100 where the second half is 10
// levels brighter on a tenth of the tiles only.
void Halves(bool lowContrast, FrameTiles *a, FrameTiles *b) {
    for (int i = 0; i < TILE_VALUES; i++) {
        int tile = i / 3, row = tile / TILE_COLS, col = tile % TILE_COLS;
        if (lowContrast) {
            a->v[i] = 100;
            b->v[i] = 100 + ((row * TILE_COLS + col) % 10 == 3 ? 10 : 0);
        } else {
            bool dark = (row + col) % 2 == 0;
            a->v[i] = dark ? 40 : 200;
            b->v[i] = dark ? 200 : 40;
        }
    }
}

// What a camera makes of a frame that spent `share` of its exposure under
// `own` and the rest under `other`, in tile rows [fromRow, TILE_ROWS) only
// (the rows above show `own` alone), seen through a gain and offset, with
// tile noise of `noise`.
FrameTiles Seen(const FrameTiles &own, const FrameTiles &other, double otherShare, int fromRow,
                double gain, double offset, double noise, std::mt19937 *rng) {
    std::normal_distribution<double> n(0, noise);
    FrameTiles f;
    for (int i = 0; i < TILE_VALUES; i++) {
        double w = TileRowOf(i) >= fromRow ? otherShare : 0;
        double v = own.v[i] + w * (other.v[i] - own.v[i]);
        f.v[i] = (float)(gain * v + offset + (noise > 0 ? n(*rng) : 0));
    }
    return f;
}

TEST(HalfJudge, SharesStandFastUnderGainAndOffsetAndABandOfTheOtherHalfIsSeen) {
    struct Case {
        const char *what;
        bool lowContrast;
        double otherShare;
        int fromRow;
        double gain, offset, noise;
        bool only, none;
    } cases[] = {
        {"own half", false, 0, 0, 1, 0, 0.2, true, false},
        {"own half, 10% brighter and offset", false, 0, 0, 1.1, -6, 0.2, true, false},
        {"own half, 3% darker, noise 4 a pixel", false, 0, 0, 0.97, 2, 4 / 20.0, true, false},
        {"6% of the other half in the bottom two rows", false, 0.06, 10, 1, 0, 0.2, false, false},
        {"the same, 5% brighter", false, 0.06, 10, 1.05, 3, 0.2, false, false},
        {"the other half", false, 1, 0, 1, 0, 0.2, false, true},
        {"low contrast: own half under 3% flicker", true, 0, 0, 1.03, 0, 4 / 20.0, true, false},
        {"low contrast: 5% of the other half", true, 0.05, 0, 0.98, 0, 4 / 20.0, false, false},
        {"low contrast: the other half", true, 1, 0, 1.02, 0, 4 / 20.0, false, true},
    };
    for (const Case &c : cases) {
        std::mt19937 rng(7);
        FrameTiles a, b;
        Halves(c.lowContrast, &a, &b);
        HalfBands bands;
        ASSERT_TRUE(HalfBandsMake(&a, &b, c.noise, c.noise / 1.7, 0.004, &bands)) << c.what;
        // Judged as a frame of half b, twenty times over with fresh noise.
        for (int trial = 0; trial < 20; trial++) {
            FrameTiles f = Seen(b, a, c.otherShare, c.fromRow, c.gain, c.offset, c.noise, &rng);
            HalfVerdict v;
            HalfJudge(&f, &b, &a, &bands, 0.015, &v);
            EXPECT_EQ(c.only, v.only != 0) << c.what << ", least share " << v.least;
            EXPECT_EQ(c.none, v.none != 0) << c.what << ", most share " << v.most;
        }
    }
}

// A washed-out screen (20 / 96) seen with little noise, and a small bright
// thing moving along the bottom edge: in the frame at column `at`, in the
// settled pictures (three frames averaged) a third as bright at the three
// columns before. It must not hide what the bottom band holds.
TEST(HalfJudge, ASpeckMovingAlongTheBottomLeavesTheBottomBandJudgedRight) {
    FrameTiles a, b;
    for (int i = 0; i < TILE_VALUES; i++) {
        int tile = i / 3, row = tile / TILE_COLS, col = tile % TILE_COLS;
        bool dark = (row + col) % 2 == 0;
        a.v[i] = dark ? 20 : 96;
        b.v[i] = dark ? 96 : 20;
    }
    const double noise = 0.08, speck = 37;
    auto addSpeck = [](FrameTiles *t, int col, double level) {
        for (int c = 0; c < 3; c++) t->v[((TILE_ROWS - 1) * TILE_COLS + col) * 3 + c] += level;
    };
    for (double otherShare : {0.0, 0.06}) {
        for (int at = 3; at < TILE_COLS; at++) {
            std::mt19937 rng(at);
            FrameTiles own = b, other = a;
            for (int k = 1; k <= 3; k++) addSpeck(&own, at - k, speck / 3);
            addSpeck(&other, (at + 5) % TILE_COLS, speck / 3);
            HalfBands bands;
            ASSERT_TRUE(HalfBandsMake(&other, &own, noise, noise / 1.7, 0.004, &bands));
            FrameTiles f = Seen(b, a, otherShare, TILE_ROWS - 1, 1, 0, noise, &rng);
            addSpeck(&f, at, speck);
            HalfVerdict v;
            HalfJudge(&f, &own, &other, &bands, 0.015, &v);
            EXPECT_EQ(otherShare == 0, v.only != 0)
                << "speck at column " << at << ", " << otherShare
                << " of the other half: least share " << v.least;
        }
    }
}

TEST(HalfJudge, AFrameOfAnotherSceneShowsNeitherHalf) {
    FrameTiles a, b, f;
    Halves(false, &a, &b);
    for (int i = 0; i < TILE_VALUES; i++) f.v[i] = (float)((i * 7919) % 251);
    HalfBands bands;
    ASSERT_TRUE(HalfBandsMake(&a, &b, 0.2, 0.1, 0.004, &bands));
    HalfVerdict v;
    HalfJudge(&f, &b, &a, &bands, 0.015, &v);
    EXPECT_FALSE(v.only);
    EXPECT_FALSE(v.none);
}

TEST(HalfBandsMake, HalvesThatDoNotDifferCannotBeToldApartAndStrongOnesGetManyBands) {
    FrameTiles a, b;
    Halves(false, &a, &b);
    HalfBands bands;
    EXPECT_FALSE(HalfBandsMake(&a, &a, 0.2, 0.1, 0.004, &bands)) << "a lens cap";
    ASSERT_TRUE(HalfBandsMake(&a, &b, 0.2, 0.1, 0.004, &bands));
    EXPECT_EQ(TILE_ROWS, bands.count);
    Halves(true, &a, &b);
    ASSERT_TRUE(HalfBandsMake(&a, &b, 0.2, 0.1, 0.004, &bands));
    EXPECT_LT(bands.count, TILE_ROWS);
    // Far noisier than the difference: no band can be sure.
    EXPECT_FALSE(HalfBandsMake(&a, &b, 20, 10, 0.004, &bands));
}

TEST(TileDistance, IgnoresGainOffsetAndASmallMovingThing) {
    std::vector<unsigned char> frame(320 * 240 * 3), other(320 * 240 * 3);
    for (size_t i = 0; i < frame.size(); i++) {
        frame[i] = (unsigned char)(30 + (i * 13 + i / 960 * 7) % 180);
        other[i] = (unsigned char)(frame[i] * 1.1 + 5);
    }
    // An 8 x 8 mark in one place.
    for (int y = 232; y < 240; y++)
        for (int x = 40; x < 48; x++)
            for (int c = 0; c < 3; c++) other[(y * 320 + x) * 3 + c] = 255;
    FrameTiles a, b;
    TileMeans(frame.data(), 320, 240, &a);
    TileMeans(other.data(), 320, 240, &b);
    EXPECT_LT(TileDistance(&a, &b), 0.2);
    // A change over a quarter of the picture stands out.
    for (size_t i = 0; i < frame.size() / 4; i++) other[i] = 0;
    TileMeans(other.data(), 320, 240, &b);
    EXPECT_GT(TileDistance(&a, &b), 20);
}

TEST(MeasurePeriod, FitsTheGridThroughJitterAndLostFrames) {
    // 30 frames/s with stamps strayed by up to 0.5 ms, frames 7 and 12 lost.
    const long long period = 33333;
    std::vector<long long> stamps;
    for (int k = 0; k < 40; k++) {
        if (k == 7 || k == 12) continue;
        stamps.push_back(1000000 + k * period + ((k * 37) % 11 - 5) * 100);
    }
    long long p = 0, j = 0;
    ASSERT_EQ(1, MeasurePeriod(stamps.data(), (int)stamps.size(), 0, &p, &j));
    EXPECT_NEAR(period, p, 20);
    EXPECT_LE(j, 1100);
    EXPECT_GE(j, 500);
    // One frame stamped 20 ms late does not widen the stray.
    stamps[20] += 20000;
    ASSERT_EQ(1, MeasurePeriod(stamps.data(), (int)stamps.size(), 0, &p, &j));
    EXPECT_LE(j, 1100);
    EXPECT_EQ(0, MeasurePeriod(stamps.data(), 3, 0, &p, &j)) << "too few stamps";
}

TEST(MeasurePeriod, StampsThatStrayByThreeMillisecondsStillGiveThePeriod) {
    // The shortest gaps are 6 ms short of a period: a period taken from
    // them alone is 4% off, which over 24 stamps miscounts the span.
    const long long period = 33400;
    for (unsigned seed = 1; seed <= 20; seed++) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> stray(-3000, 3000);
        std::vector<long long> stamps;
        for (int k = 0; k < 24; k++) stamps.push_back(2000000 + k * period + stray(rng));
        long long p = 0, j = 0;
        ASSERT_EQ(1, MeasurePeriod(stamps.data(), (int)stamps.size(), 0, &p, &j));
        EXPECT_NEAR(period, p, 300) << "seed " << seed;
        EXPECT_LE(j, 6500) << "seed " << seed;
    }
}

TEST(MeasurePeriod, ALinkThatLosesMostFramesStillGivesOnePeriod) {
    // A lossy link's references: the gaps between the frames that came are
    // 1, 2 and 3 periods, only one of them a single period (as seen at 30%
    // damaged frames); and such a run where one stamp came 10 ms early.
    const long long period = 33333;
    struct Case {
        const char *what;
        std::vector<int> places;  // grid places of the frames that came
        int early;                // this stamp comes 10 ms early (-1: none)
    } cases[] = {
        {"most gaps two or three periods", {0, 3, 5, 7, 10, 11, 14, 16, 18}, -1},
        {"two single gaps among doubles", {0, 1, 4, 6, 8, 11, 12, 15, 17, 19}, -1},
        {"a stamp 10 ms early", {0, 1, 3, 6, 8, 10, 12, 14, 16, 18}, 5},
        // Three periods then one: the pair a frame half a period late
        // would leave if the period were twice as long.
        {"threes followed by ones among twos", {0, 3, 4, 6, 8, 11, 12, 14, 16, 18}, -1},
    };
    for (const Case &c : cases) {
        std::vector<long long> stamps;
        for (size_t i = 0; i < c.places.size(); i++)
            stamps.push_back(5000000 + c.places[i] * period + ((int)i * 37 % 11 - 5) * 100 -
                             ((int)i == c.early ? 10000 : 0));
        long long p = 0, j = 0;
        ASSERT_EQ(1, MeasurePeriod(stamps.data(), (int)stamps.size(), 0, &p, &j)) << c.what;
        EXPECT_NEAR(period, p, 1500) << c.what;
        if (c.early < 0) {
            EXPECT_LE(j, 1100) << c.what;
        }
    }
}

// A host that was busy stamps a frame late and the next one on time. The
// short gap after a frame 2/3 of a period late is a third of the period,
// and every other gap is three of it (six of it would do as well: the
// period is not the shortest multiple that fits, either).
TEST(MeasurePeriod, FramesStampedLateLeaveThePeriodAndTheJitterAlone) {
    const long long period = 33333;
    struct Case {
        const char *what;
        std::vector<double> late;   // how late frames 5, 12 and 19 come, in periods
        bool ends = false;          // the first and last frames come 2/3 late
    } cases[] = {
        {"two thirds late", {2.0 / 3, 2.0 / 3, 0}},
        {"0.56, 0.6 and 0.9 late", {0.56, 0.6, 0.9}},
        {"three quarters late, twice", {0.75, 0, 0.75}},
        {"the first and the last come 2/3 late", {0, 0, 0}, true},
        // Gaps of a twentieth and three twentieths of the period.
        {"0.95 and 0.85 late", {0.95, 0.85, 0}},
    };
    for (const Case &c : cases) {
        std::vector<long long> stamps;
        for (int k = 0; k < 24; k++) {
            double late = k == 5 ? c.late[0] : k == 12 ? c.late[1] : k == 19 ? c.late[2] : 0;
            if (c.ends && (k == 0 || k == 23))
                late = 2.0 / 3;
            stamps.push_back(3000000 + k * period + (k * 37 % 11 - 5) * 60 +
                             (long long)(late * period));
        }
        long long p = 0, j = 0;
        ASSERT_EQ(1, MeasurePeriod(stamps.data(), (int)stamps.size(), 0, &p, &j)) << c.what;
        EXPECT_NEAR(period, p, 300) << c.what;
        EXPECT_LE(j, 700) << c.what;
    }
    // No frame late, and every second gap a millisecond short of the one
    // before: such pairs are no late frames' pairs of a double period.
    std::vector<long long> stamps;
    for (int k = 0; k < 24; k++) stamps.push_back(3000000 + k * period + (k % 2) * 1000);
    long long p = 0, j = 0;
    ASSERT_EQ(1, MeasurePeriod(stamps.data(), (int)stamps.size(), 0, &p, &j));
    EXPECT_NEAR(period, p, 300);
}

// The stamps of a reference's frames on the sim camera whose process was
// stopped for 90 ms: the host then took the three frames queued meanwhile
// in one burst, 6.4 and 6.7 ms apart, and every other gap, 33.3 ms, is
// five of those within a fifth of one. The camera's own rate (30 frames/s)
// bounds the period from below, and the burst is late frames, not a period.
TEST(MeasurePeriod, AHostsBurstAfterAStallIsNoPeriodOfTheCamera) {
    const std::vector<long long> stamps = {
        0,      33756,  66980,  100374, 133620, 166790, 200101, 233708, 267160,
        300118, 333369, 367048, 400471, 433615, 466927, 564125, 570501, 577154,
        600185, 633656, 666897, 700191, 733421, 766838, 800329, 833617};
    const long long shortest = 1000000 / 30 / 2;
    long long p = 0, j = 0;
    ASSERT_EQ(1, MeasurePeriod(stamps.data(), (int)stamps.size(), shortest, &p, &j));
    EXPECT_NEAR(33333, p, 150);
    EXPECT_LE(j, 1000) << "period " << p;
}

}  // namespace
