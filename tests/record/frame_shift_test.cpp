// Lining a moved picture up with the pictures of the halves: frames moved
// by the camera model's own shake (a reader of pixels we did not write for
// this), with sensor-like noise, are found where they stand and judged as
// a still camera's would be; a blend of the other half still shows; a
// picture moved further than the search reaches does not fit.
#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <vector>

#include "platform/camera_model/camera_shake.h"
#include "record/picture/frame_shift.h"
#include "record/picture/half_fit.h"

namespace {

const int W = 320, H = 240;

// The sample pattern's kind of halves: a checkerboard of 32-pixel cells and
// its negative, 20 and 220 as a camera sees a screen's black and white.
std::vector<unsigned char> Checker(bool negative) {
    std::vector<unsigned char> v((size_t)W * H * 3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            bool dark = ((x + 7) / 32 + (y + 5) / 32) % 2 == 0;
            for (int c = 0; c < 3; c++) v[((size_t)y * W + x) * 3 + c] = dark != negative ? 20 : 220;
        }
    return v;
}

// What the camera makes of `picture` moved by (dx, dy), with `other` blended
// in at `otherShare`, and per-pixel noise of 1.5 grey levels.
std::vector<unsigned char> Shot(const std::vector<unsigned char> &picture,
                                const std::vector<unsigned char> &other, double otherShare,
                                double dx, double dy, std::mt19937 *rng) {
    std::normal_distribution<double> noise(0, 1.5);
    std::vector<unsigned char> f(picture.size());
    for (size_t i = 0; i < f.size(); i++) f[i] = (unsigned char)lround(picture[i] * (1 - otherShare) + other[i] * otherShare);
    CameraShakeMove(f.data(), W, H, dx, dy);
    for (unsigned char &p : f) {
        double v = p + noise(*rng);
        p = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : lround(v));
    }
    return f;
}

struct Halves {
    ShiftedTiles own, other;
    HalfBands bands;
};

// The references as a camera at rest takes them: the mean of three frames.
void TakeReferences(Halves *h, std::mt19937 *rng) {
    std::vector<unsigned char> a = Checker(false), b = Checker(true);
    std::vector<unsigned char> ma(a.size()), mb(b.size());
    std::vector<unsigned> sa(a.size()), sb(b.size());
    for (int j = 0; j < 3; j++) {
        std::vector<unsigned char> fa = Shot(a, b, 0, 0, 0, rng), fb = Shot(b, a, 0, 0, 0, rng);
        for (size_t i = 0; i < a.size(); i++) {
            sa[i] += fa[i];
            sb[i] += fb[i];
        }
    }
    for (size_t i = 0; i < a.size(); i++) {
        ma[i] = (unsigned char)lround(sa[i] / 3.0);
        mb[i] = (unsigned char)lround(sb[i] / 3.0);
    }
    ASSERT_TRUE(ShiftedTileMeans(ma.data(), W, H, &h->own));
    ASSERT_TRUE(ShiftedTileMeans(mb.data(), W, H, &h->other));
    const FrameTiles *own = &h->own.at[SHIFT_KEPT][SHIFT_KEPT];
    const FrameTiles *other = &h->other.at[SHIFT_KEPT][SHIFT_KEPT];
    // A tile mean of 400 pixels at 1.5 levels: 0.075; a mean of three: 0.043.
    ASSERT_TRUE(HalfBandsMake(own, other, 0.075, 0.043, 0.004, &h->bands));
}

TEST(BestShift, AMovedPictureIsFoundWhereItStandsAndJudgedAsAStillOne) {
    std::mt19937 rng(22);
    Halves h;
    TakeReferences(&h, &rng);
    std::vector<unsigned char> a = Checker(false), b = Checker(true);
    struct Case {
        double dx, dy, otherShare;
        bool only;
    } cases[] = {
        {0, 0, 0, true},          {1.3, -0.7, 0, true},      {-2, 2, 0, true},
        {0.06, 0, 0, true},       {-1.55, 0.45, 0, true},    {3.25, -1.5, 0, true},
        {0.8, 1.1, 0.05, false},  {-1.7, -0.3, 0.1, false},  {0, 0, 0.05, false},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> f = Shot(a, b, c.otherShare, c.dx, c.dy, &rng);
        FrameTiles t;
        TileMeans(f.data(), W, H, &t);
        double dx, dy;
        BestShift(&t, &h.own, NULL, &dx, &dy);
        // The picture moved by (dx, dy) is seen by windows moved the
        // other way; the frame's border, continued by the model and cut
        // short by the windows, leaves a few hundredths of a pixel.
        EXPECT_NEAR(-c.dx, dx, 0.05) << c.dx << "," << c.dy;
        EXPECT_NEAR(-c.dy, dy, 0.05) << c.dx << "," << c.dy;
        FrameTiles own, other;
        TilesAtShift(&h.own, dx, dy, &own);
        TilesAtShift(&h.other, dx, dy, &other);
        HalfVerdict v;
        HalfJudge(&t, &own, &other, &h.bands, 0.015, &v);
        EXPECT_TRUE(v.fits) << c.dx << "," << c.dy << " share " << c.otherShare;
        EXPECT_EQ(c.only, (bool)v.only) << c.dx << "," << c.dy << " share " << c.otherShare
                                        << ": least " << v.least;
        EXPECT_NEAR(1 - c.otherShare, v.least, 0.012) << c.dx << "," << c.dy;
    }
}

TEST(BestShift, APictureMovedBeyondTheSearchDoesNotFitWhereItWas) {
    std::mt19937 rng(7);
    Halves h;
    TakeReferences(&h, &rng);
    std::vector<unsigned char> a = Checker(false), b = Checker(true);
    std::vector<unsigned char> f = Shot(a, b, 0, 12, 7, &rng);
    FrameTiles t;
    TileMeans(f.data(), W, H, &t);
    double dx, dy;
    BestShift(&t, &h.own, NULL, &dx, &dy);
    FrameTiles own, other;
    TilesAtShift(&h.own, dx, dy, &own);
    TilesAtShift(&h.other, dx, dy, &other);
    HalfVerdict v;
    HalfJudge(&t, &own, &other, &h.bands, 0.015, &v);
    EXPECT_FALSE(v.fits);
    EXPECT_FALSE(v.only);
}

}  // namespace
