// The best capture time on a rig's timeline: two locked rigs worked by
// hand, and the two passes held against an exhaustive search over the
// display's refreshes judged by the frames' truth alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_best.h"
#include "tools/rig_sim/rig_timeline.h"
#include "tools/rig_sim/rig_truth.h"

namespace {

const int64_t kMs = 1000000;

RigSettings Locked(double scanoutMs, double phaseMs) {
    RigSettings s;
    RigSettingsInit(&s, 320, 240, 30.0);
    s.camera.jitterMs = 0;
    s.display.scanoutMs = scanoutMs;
    s.display.phaseMs = phaseMs;
    return s;
}

// A 30 frames/s camera (P = 33.33 ms) before a display locked at 60 Hz
// (F = 16.67 ms, so every refresh falls at the same place of a period),
// exposing 10 ms, panel delay 10 ms, no rolling shutter.
//
// With no scan-out a frame looks at [jP, jP + 10): between two frames
// lies a gap of 23.3 ms, longer than F, so some refresh always shows a
// change in it, whatever the phase: every frame can show the other half
// from the one before, j_0 = j_1 - 1, j_60 = j_1 + 59, a span of 60 P.
//
// With 14 ms of scan-out (the model's default) the bottom row looks 13.94
// ms before the top (239 of 240 rows), so a frame looks at [jP - 13.94,
// jP + 10), and the gap before frame j is [jP - 23.33, jP - 13.94], 9.39
// ms long. A change reaches the screen at phase + 10 + nF; as jP is a
// multiple of F, the gap holds one where (phase + 10) mod F lies in
// [10, 16.67) or [0, 2.72]. At the model's phase of 7.3 ms, 0.63: it does,
// and the best is again 60 P. At a phase of 13 ms, 6.33: never, and a half
// can show wholly only in every other frame (the gap across one frame,
// 42.7 ms, always holds a refresh): j_0 = j_1 - 2 (the frame in between
// is a blend), j_60 = j_1 + 118, a span of 120 P.
TEST(RigBest, LockedRigsWorkedByHand) {
    struct Case {
        double scanoutMs, phaseMs;
        int periods, step;
    } cases[] = {
        {0.0, 7.3, 60, 1},
        {0.0, 13.0, 60, 1},
        {14.0, 7.3, 60, 1},
        {14.0, 13.0, 120, 2},
    };
    for (const Case &c : cases) {
        RigSettings s = Locked(c.scanoutMs, c.phaseMs);
        double period = RigPeriodNs(&s);
        // Wherever in a period the capture starts.
        for (int64_t from : {0 * kMs, 500 * kMs, 1013 * kMs, 2027 * kMs}) {
            RigBest best;
            int64_t frames[60];
            ASSERT_TRUE(RigBestSchedule(&s, from, 60, frames, &best));
            EXPECT_NEAR(c.periods * period, (double)best.spanNs, 2.0)
                << c.scanoutMs << " " << c.phaseMs << " from " << from;
            EXPECT_EQ(c.step, best.first - best.origin);
            for (int i = 1; i < 60; i++) ASSERT_EQ(c.step, frames[i] - frames[i - 1]) << i;
            EXPECT_GE(RigFrameStartNs(&s, best.first), from);
        }
    }
}

// Rigs off the locked one, for the exhaustive search: rates, clock errors,
// scan-out, rolling shutter, stalls, a compositor, jitter and a lossy link.
std::vector<RigSettings> Rigs() {
    std::vector<RigSettings> rigs;
    struct Row {
        double fps, ppm, hz, phase, delay, scanout, rolling, stall, every, jitter;
        int compositor, lost, damaged, late;
    } rows[] = {
        {30, 0, 60, 7.3, 10, 14, 0, 0, 0, 0.3, 0, 0, 0, 0},
        {30, 1000, 59.94, 3.1, 25, 16, 0, 0, 0, 0.3, 0, 0, 0, 0},
        {30, -1000, 60.05, 9.0, 5, 0, 33, 0, 0, 0.3, 0, 0, 0, 0},
        {60, 0, 144, 1.0, 8, 6.9, 10, 0, 0, 0.2, 1, 0, 0, 0},
        {15, 300, 75, 2.0, 120, 13.3, 66, 0, 0, 1.0, 0, 0, 0, 0},
        {30, 0, 60, 7.3, 10, 14, 0, 60, 500, 0.3, 0, 0, 0, 0},
        {30, 0, 120, 4.0, 20, 8.3, 20, 0, 0, 0.3, 0, 200, 200, 200},
        {120, 0, 60, 0.5, 10, 16.6, 8.3, 0, 0, 0.05, 0, 0, 0, 0},
        {7.5, 0, 60, 7.3, 10, 14, 0, 0, 0, 0.3, 0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        RigSettings s;
        RigSettingsInit(&s, 320, 24, r.fps);
        s.camera.clockPpm = r.ppm;
        s.camera.rollingMs = r.rolling;
        s.camera.jitterMs = r.jitter;
        s.camera.link = LinkFaults{r.lost, r.damaged, r.late};
        s.display.refreshHz = r.hz;
        s.display.phaseMs = r.phase;
        s.display.panelDelayMs = r.delay;
        s.display.scanoutMs = r.scanout;
        s.display.stallMs = r.stall;
        s.display.stallEveryMs = r.every;
        s.display.compositorFrames = r.compositor;
        rigs.push_back(s);
    }
    return rigs;
}

bool Usable(const RigSettings *s, int64_t k) {
    LinkFate f = RigFrameFate(s, k);
    return f != kLinkLost && f != kLinkDamaged;
}

// The earliest arrival of a third frame over every choice of three
// changes (live view to half 0, to half 1, to half 0) among the moments
// sends at the display's refreshes reach the screen, each frame judged by
// its truth alone.
int64_t ExhaustiveEarliestThird(const RigSettings *s, int64_t from) {
    double refresh = 1e9 / s->display.refreshHz;
    int64_t horizon = from + (int64_t)(8 * RigPeriodNs(s)) + 200 * kMs;
    std::vector<int64_t> shown;
    for (int64_t t = from; t < horizon; t += (int64_t)(refresh / 2)) {
        int64_t v = RigShownNs(s, t);
        if (shown.empty() || v > shown.back()) shown.push_back(v);
    }
    int64_t firstFrame = RigFrameDeliveredFrom(s, from) - 1, best = INT64_MAX;
    int64_t lastFrame = RigFrameDeliveredFrom(s, horizon + 300 * kMs);
    size_t n = shown.size();
    for (size_t a = 0; a < n; a++)
        for (size_t b = a + 1; b < n; b++)
            for (size_t c = b + 1; c < n; c++) {
                RigScreen screen;
                RigScreenInit(&screen, RIG_LIVE_VIEW);
                RigScreenShow(&screen, shown[a], 0);
                RigScreenShow(&screen, shown[b], 1);
                RigScreenShow(&screen, shown[c], 0);
                int want = 0;
                for (int64_t k = firstFrame; k <= lastFrame && want < 3; k++) {
                    if (!Usable(s, k) || RigFrameArrivalNs(s, k) >= best) continue;
                    RigFrameTruth t;
                    RigTruthOf(s, &screen, k, &t);
                    if (t.only != want % 2) continue;
                    if (++want == 3) best = RigFrameArrivalNs(s, k);
                }
            }
    return best;
}

TEST(RigBest, NoSendsAtAnyRefreshesBringAThirdFrameSoonerThanTheBestSchedule) {
    for (const RigSettings &s : Rigs()) {
        for (int64_t from : {100 * kMs, 1234 * kMs}) {
            RigBest best;
            int64_t frames[3];
            ASSERT_TRUE(RigBestSchedule(&s, from, 3, frames, &best));
            EXPECT_EQ(ExhaustiveEarliestThird(&s, from), best.endNs)
                << s.camera.framesPerSecond << " fps, " << s.display.refreshHz << " Hz, from "
                << from;
        }
    }
}

// The best schedule is one: its changes, sent where it says, make every
// one of its frames show its own half alone, and j_0 the live view.
TEST(RigBest, TheBestScheduleSentAsItSaysShowsEveryFrameItsHalf) {
    for (const RigSettings &s : Rigs()) {
        const int64_t from = 777 * kMs;
        const int count = 60;
        RigBest best;
        int64_t frames[count];
        ASSERT_TRUE(RigBestSchedule(&s, from, count, frames, &best));
        RigScreen screen;
        RigScreenInit(&screen, RIG_LIVE_VIEW);
        // Each change at the first moment after the frame before (j_0 for
        // the first) is over.
        int64_t lo, hi;
        for (int i = 0; i < count; i++) {
            RigFrameWindowNs(&s, i == 0 ? best.origin : frames[i - 1], &lo, &hi);
            RigScreenShow(&screen, RigShownFrom(&s, from, hi), i % 2);
        }
        for (int i = 0; i < count; i++) {
            RigFrameTruth t;
            RigTruthOf(&s, &screen, frames[i], &t);
            ASSERT_EQ(i % 2, t.only) << s.camera.framesPerSecond << " fps, frame " << i;
            ASSERT_TRUE(Usable(&s, frames[i]));
        }
        RigFrameTruth t;
        RigTruthOf(&s, &screen, best.origin, &t);
        EXPECT_EQ(RIG_LIVE_VIEW, t.only);
        EXPECT_EQ(best.endNs - best.originNs, best.spanNs);
        // A newer j_0 would leave no room for the first change before j_1.
        if (best.origin + 1 < best.first) {
            RigFrameWindowNs(&s, best.first, &lo, &hi);
            int64_t loFirst = lo;
            RigFrameWindowNs(&s, best.origin + 1, &lo, &hi);
            EXPECT_GT(RigShownFrom(&s, from, hi), loFirst);
        }
    }
}

}  // namespace
