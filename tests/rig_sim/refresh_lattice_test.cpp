// The display's refreshes estimated on their own, from what a virtual
// rig's frames truly showed of halves sent as a pacing two periods apart
// sends them: ten seconds of frames, the period searched around a rate 20
// parts in a million off the true one. Then, a recording later (15 s on),
// the refreshes it predicts and the sendings it plans are held to the
// rig's truth: every consecutive frame it plans is right, and it plans at
// least an eighth of those the rig allows (its margins grow with the time
// since the frames it saw).
//
// Around a mode's nominal rate, which the refreshes may miss by a few
// hundred parts in a million, the search is 500 wide: the fit finds the
// period as well (there a search narrowed at once around the first
// seconds' best found a wrong one that three frames contradicted, and
// planned frames that showed the other half), with a wider bound and a
// smaller share of frames planned.
//
// Evidence as recordings leave it, a few seconds of frames each and tens of
// seconds between, around an exact rate, one off it, and a mode's: the
// period the fit gives stays within the search asked for, and where the
// fit says it knows the refreshes, the true period lies within the spread
// it claims for it (so a sending a recording later keeps a margin as wide
// as the fit is unsure).
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "record/rig/refresh_lattice.h"
#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_timeline.h"
#include "tests/rig_sim/paced_sendings.h"

namespace {

struct Case {
    const char *name;
    double refreshHz;
    double framesPerSecond;
    double clockPpm;
    double panelDelayMs;
    double rollingMs;
    double seedOffPpm;   // the period searched around, this far above the true one
    double searchPpm;    // and how far around it
    double boundPpm;     // the most the fit may leave the period open
    int planOneIn;       // it plans at least one in this many frames the rig allows
};

const Case kCases[] = {
    {"59.94 Hz", 59.94, 30, 0, 10, 0, 20, 30,80, 8},
    {"60.05 Hz", 60.05, 30, 0, 10, 0, 20, 30,80, 8},
    {"60 Hz, camera -1000 ppm", 60, 30, -1000, 10, 0, 20, 30,80, 8},
    // Leads of several refreshes: the half fills a frame 130 ms after its
    // refresh.
    {"59.94 Hz, a 120 ms panel", 59.94, 30, 0, 120, 0, 20, 30,80, 8},
    {"75 Hz, 30.075 frames/s, rolling shutter", 75, 30.075, 0, 10, 20, 20, 30,80, 8},
    // A mode's nominal rate, the refreshes a few hundred parts in a million
    // off it either way.
    {"59.94 Hz, its mode's period 300 ppm longer", 59.94, 30, 0, 10, 0, 300, 500, 100, 16},
    {"60.05 Hz, its mode's period 300 ppm shorter", 60.05, 30, 0, 10, 0, -300, 500, 100, 16},
};

RigSettings RigOf(const Case &c) {
    RigSettings s;
    RigSettingsInit(&s, 320, 240, c.framesPerSecond);
    s.camera.clockPpm = c.clockPpm;
    s.camera.rollingMs = c.rollingMs;
    s.display.refreshHz = c.refreshHz;
    s.display.panelDelayMs = c.panelDelayMs;
    // A scan-out within a refresh, as a display's is.
    s.display.scanoutMs = fmin(s.display.scanoutMs, 0.8e3 / c.refreshHz);
    return s;
}

// The true refresh at or after t, µs.
double TrueRefreshAtOrAfter(const RigSettings *s, double t) {
    int64_t delay = (int64_t)llround(s->display.panelDelayMs * 1e6);
    return (double)(RigShownNs(s, (int64_t)llround(t * 1000)) - delay) / 1000;
}

class RefreshLatticeTest : public ::testing::TestWithParam<Case> {};

TEST_P(RefreshLatticeTest, RecoversTheRefreshesAndPlansOnlyRightFramesARecordingLater) {
    const Case &c = GetParam();
    RigSettings s = RigOf(c);
    double period = RigPeriodNs(&s) / 1000, refresh = 1e6 / c.refreshHz;
    static RefreshEvidence e;
    memset(&e, 0, sizeof e);
    // Ten seconds of sendings.
    int64_t first = RigFrameDeliveredFrom(&s, 1000000000);
    int frames = (int)(10e6 / period);
    AddSendings(&s, first, frames, &e);
    RefreshLattice l;
    memset(&l, 0, sizeof l);
    RefreshLatticeFit(&e, refresh * (1 + c.seedOffPpm * 1e-6), c.searchPpm, 8, &l);
    ASSERT_TRUE(l.known) << c.name << ": spread " << l.spreadUs << " errors " << l.errors;
    // The period within the bound the fit gives it, which ten seconds of
    // frames bring under 80 parts in a million (100 from a mode's rate) (what pass and fail pin of
    // a refresh, a few hundred µs, over those seconds); the refreshes near
    // the newest frame within under half a millisecond.
    EXPECT_NEAR(refresh, l.periodUs, l.periodSpreadUs) << c.name;
    EXPECT_LT(l.periodSpreadUs, c.boundPpm * 1e-6 * refresh) << c.name;
    EXPECT_LT(l.spreadUs, 500) << c.name;
    EXPECT_LE(l.errors * 50, e.n) << c.name;

    // A recording later: refreshes predicted, and consecutive frames
    // planned over 20 s, through phases that allow them and phases that
    // do not.
    int64_t later = first + frames + (int64_t)(15e6 / period);
    double predicted = RefreshAtOrAfter(&l, (double)Us(RigFrameStampNs(&s, later)));
    double truth = TrueRefreshAtOrAfter(&s, predicted - refresh / 2);
    // Within the spread, and the period's own carried over the refreshes
    // since.
    double carried = l.periodSpreadUs * (predicted - l.newestUs) / refresh;
    EXPECT_LE(fabs(remainder(predicted - truth, refresh)), l.spreadUs + carried + 50) << c.name;
    int planned = 0, allowed = 0;
    for (int64_t k = later; k < later + 600; k++) {
        long long previous = Us(RigFrameStampNs(&s, k - 1)), place = Us(RigFrameStampNs(&s, k));
        // What the truth allows: some sending, tried every 20 µs over six
        // periods, that fills frame k and leaves k - 1 untouched.
        int possible = 0;
        for (double t = (double)place - 6 * period; t < (double)place && !possible; t += 20) {
            int64_t ns = (int64_t)llround(t * 1000);
            possible = Shown(&s, k, ns) == REFRESH_WHOLE && Shown(&s, k - 1, ns) == REFRESH_NONE;
        }
        allowed += possible;
        long long at = RefreshSendFor(&l, previous, place, previous - (long long)(20 * period),
                                      1000 + l.spreadUs, 0);
        if (at < 0)
            continue;
        planned++;
        EXPECT_EQ(REFRESH_WHOLE, Shown(&s, k, (int64_t)at * 1000)) << c.name << ", frame " << k;
        EXPECT_EQ(REFRESH_NONE, Shown(&s, k - 1, (int64_t)at * 1000)) << c.name << ", frame " << k;
    }
    printf("%s: period %.4f us +- %.4f (true %.4f), spread %.0f us, %d errors in %d frames; "
           "a recording later %d of the %d consecutive frames the rig allows planned\n",
           c.name, l.periodUs, l.periodSpreadUs, refresh, l.spreadUs, l.errors, e.n, planned,
           allowed);
    // The margins cost some: a millisecond, the spread and the period's
    // bound carried over 15 s either side, of a window about nine wide
    // where the rig allows consecutive frames at all.
    EXPECT_GT(allowed, 0) << c.name;
    EXPECT_GE(planned * c.planOneIn, allowed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rigs, RefreshLatticeTest, ::testing::ValuesIn(kCases));

// Evidence as recordings leave it: a few seconds of paced frames each,
// tens of seconds apart.
struct Bursts {
    const char *name;
    double refreshHz;
    double seedOffPpm;
    double searchPpm;
    int bursts;
    double burstSeconds, gapSeconds;
};

const Bursts kBursts[] = {
    {"59.94 Hz, exact, 2 s", 59.94, 0, 30, 1, 2, 0},
    {"59.94 Hz, exact, 3 x 2 s", 59.94, 0, 30, 3, 2, 20},
    {"59.94 Hz, exact, 8 x 2 s", 59.94, 0, 30, 8, 2, 20},
    {"59.94 Hz, exact, 8 x 3 s", 59.94, 0, 30, 8, 3, 40},
    {"59.94 Hz, 25 ppm off", 59.94, 25, 30, 4, 3, 20},
    {"59.94 Hz, 60 ppm off", 59.94, 60, 30, 4, 3, 20},
    {"59.94 Hz mode +300, 3 x 2 s", 59.94, 300, 500, 3, 2, 20},
    {"59.94 Hz mode +300, 8 x 2 s", 59.94, 300, 500, 8, 2, 20},
    {"59.94 Hz mode +300, 8 x 3 s", 59.94, 300, 500, 8, 3, 40},
    {"60.05 Hz mode -300, 8 x 2 s", 60.05, -300, 500, 8, 2, 20},
    {"60.05 Hz mode -300, 6 x 2 s", 60.05, -300, 500, 6, 2, 60},
    {"59.94 Hz mode exact, 6 x 2 s", 59.94, 0, 500, 6, 2, 60},
    {"59.94 Hz, exact, 8 x 0.6 s", 59.94, 0, 30, 8, 0.6, 20},
    {"59.94 Hz, exact, 12 x 1 s", 59.94, 0, 30, 12, 1, 10},
    {"59.94 Hz, exact, 4 x 1 s", 59.94, 0, 30, 4, 1, 60},
    {"59.94 Hz mode +300, 8 x 0.6 s", 59.94, 300, 500, 8, 0.6, 20},
};

class RefreshLatticeBurstsTest : public ::testing::TestWithParam<Bursts> {};

TEST_P(RefreshLatticeBurstsTest, StaysInItsSearchAndClaimsNoSpreadItHasNot) {
    const Bursts &c = GetParam();
    RigSettings s;
    RigSettingsInit(&s, 320, 240, 30);
    s.display.refreshHz = c.refreshHz;
    s.display.panelDelayMs = 10;
    double period = RigPeriodNs(&s) / 1000, refresh = 1e6 / c.refreshHz;
    static RefreshEvidence e;
    memset(&e, 0, sizeof e);
    int64_t first = RigFrameDeliveredFrom(&s, 1000000000);
    for (int b = 0; b < c.bursts; b++)
        AddSendings(&s, first + (int64_t)(b * (c.burstSeconds + c.gapSeconds) * 1e6 / period),
                    (int)(c.burstSeconds * 1e6 / period), &e);
    RefreshLattice l;
    memset(&l, 0, sizeof l);
    double seed = refresh * (1 + c.seedOffPpm * 1e-6);
    RefreshLatticeFit(&e, seed, c.searchPpm, 8, &l);
    printf("%s: known %d, period %.4f us +- %.4f (true %.4f, %.0f ppm off), spread %.0f us, "
           "%d errors in %d frames\n",
           c.name, l.known, l.periodUs, l.periodSpreadUs, refresh,
           (l.periodUs / refresh - 1) * 1e6, l.spreadUs, l.errors, e.n);
    EXPECT_LE(fabs(l.periodUs / seed - 1), c.searchPpm * 1e-6 * (1 + 1e-9)) << c.name;
    if (!l.known)
        return;
    EXPECT_NEAR(refresh, l.periodUs, l.periodSpreadUs) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Evidence, RefreshLatticeBurstsTest, ::testing::ValuesIn(kBursts));

}  // namespace
