// The camera model without a display: what a display shows when, how an
// exposure blends what it saw, and the sensor's timeline.
#include <gtest/gtest.h>

#include "platform/camera_model/camera_model.h"
#include "platform/camera_model/camera_shake.h"
#include "platform/camera_model/scene_history.h"
#include "platform/camera_model/window_watcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int64_t kMs = 1000000;

TEST(DisplayShownNs, AChangeShowsAtTheNextRefreshPlusTheDelay) {
    DisplayTiming d = {16 * kMs, 3 * kMs, 10 * kMs, 0, 0};
    struct Case {
        int64_t changed, shown;
    } cases[] = {
        {3 * kMs, 13 * kMs},           // on a refresh: that refresh
        {3 * kMs + 1, 29 * kMs},       // just after one: the next
        {18 * kMs, 29 * kMs},
        {-5 * kMs, 13 * kMs},          // before the phase origin too
        {-13 * kMs, -3 * kMs},
        {-14 * kMs, -3 * kMs},
    };
    for (const Case &c : cases) EXPECT_EQ(c.shown, DisplayShownNs(&d, c.changed)) << c.changed;
}

TEST(DisplayShownNs, ADisplayThatStallsShowsAChangeAtTheFirstRefreshAfterTheStall) {
    // Refreshes at 3 + 16 k ms; none shown in [3, 43) nor in [203, 243).
    DisplayTiming d = {16 * kMs, 3 * kMs, 10 * kMs, 40 * kMs, 200 * kMs};
    struct Case {
        int64_t changed, shown;
    } cases[] = {
        {2 * kMs, 61 * kMs},     // due at the stall's first refresh: at 51
        {36 * kMs, 61 * kMs},    // due at 51, past the stall's end
        {52 * kMs, 77 * kMs},    // between stalls: as a display at rest
        {200 * kMs, 253 * kMs},  // due at 211 in the next stall: at 243
        {244 * kMs, 269 * kMs},
    };
    for (const Case &c : cases) EXPECT_EQ(c.shown, DisplayShownNs(&d, c.changed)) << c.changed;
}

// A 2 x 1 scene; each snapshot a flat colour.
void Add(SceneHistory *h, int64_t shown, uint8_t v) {
    std::vector<uint8_t> rgb(2 * 1 * 3, v);
    SceneHistoryAdd(h, shown, rgb.data(), shown);
}

uint8_t Exposed(SceneHistory *h, int64_t from, int64_t to) {
    std::vector<uint8_t> rgb(2 * 1 * 3, 77);
    SceneHistoryExpose(h, from, to, rgb.data());
    for (uint8_t v : rgb) EXPECT_EQ(rgb[0], v);
    return rgb[0];
}

TEST(SceneHistory, ExposuresBlendWhatWasShownByTime) {
    SceneHistory h;
    SceneHistoryInit(&h, 2, 1, 1000 * kMs);
    Add(&h, 100 * kMs, 200);
    Add(&h, 120 * kMs, 100);
    struct Case {
        int64_t from, to;
        int value;
    } cases[] = {
        {0, 50 * kMs, 0},                    // before anything: black
        {100 * kMs, 110 * kMs, 200},         // wholly under one picture
        {90 * kMs, 110 * kMs, 100},          // half black, half 200
        {110 * kMs, 130 * kMs, 150},         // half 200, half 100
        {95 * kMs, 125 * kMs, 150},          // 5 black, 20 at 200, 5 at 100
        {130 * kMs, 130 * kMs, 100},         // an instant: what is shown
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value, Exposed(&h, c.from, c.to)) << c.from << ".." << c.to;
}

TEST(SceneHistory, OnlyTheLastChangeWithinOneRefreshIsShown) {
    SceneHistory h;
    SceneHistoryInit(&h, 2, 1, 1000 * kMs);
    Add(&h, 100 * kMs, 200);
    Add(&h, 100 * kMs, 50);
    EXPECT_EQ(50, Exposed(&h, 100 * kMs, 110 * kMs));
}

TEST(SceneHistory, KeepsWhatExposuresStillNeedAndNoMore) {
    SceneHistory h;
    SceneHistoryInit(&h, 2, 1, 50 * kMs);
    for (int i = 1; i <= 100; i++) Add(&h, i * 10 * kMs, (uint8_t)i);
    // Shown 10 ms apart, kept for 50 ms: a handful, and the base before them.
    EXPECT_LE(h.shots.size(), 8u);
    EXPECT_EQ(99, Exposed(&h, 995 * kMs, 996 * kMs));
    EXPECT_EQ(100, Exposed(&h, 1000 * kMs, 1001 * kMs));
}

TEST(CameraModel, ShutterAndEnvironmentSetTheExposure) {
    unsetenv("LUMICOR_SIM_EXPOSURE_MS");
    unsetenv("LUMICOR_SIM_DISPLAY_LATENCY_MS");
    unsetenv("LUMICOR_SIM_JITTER_MS");
    CameraModelSettings s;
    CameraModelSettingsInit(&s, 320, 240, 30.0, 500);
    EXPECT_DOUBLE_EQ(10.0, s.exposureMs);
    EXPECT_NEAR(30.0, s.readoutMs, 1e-9);  // 240 packets of 125 us
    EXPECT_NEAR(1000.0 / 30, s.periodMs, 1e-9);
    CameraModelSettingsInit(&s, 320, 240, 30.0, 4000);
    EXPECT_NEAR(1000.0 / 30, s.exposureMs, 1e-9) << "never longer than a period";

    setenv("LUMICOR_SIM_EXPOSURE_MS", "25", 1);
    setenv("LUMICOR_SIM_DISPLAY_LATENCY_MS", "50", 1);
    setenv("LUMICOR_SIM_JITTER_MS", "3", 1);
    CameraModelSettingsInit(&s, 320, 240, 30.0, 500);
    EXPECT_DOUBLE_EQ(25.0, s.exposureMs);
    EXPECT_DOUBLE_EQ(50.0, s.displayLatencyMs);
    EXPECT_DOUBLE_EQ(3.0, s.jitterMs);
    // Nonsense is ignored, and so is jitter that could reorder frames.
    setenv("LUMICOR_SIM_EXPOSURE_MS", "fast", 1);
    setenv("LUMICOR_SIM_JITTER_MS", "20", 1);
    CameraModelSettingsInit(&s, 320, 240, 30.0, 500);
    EXPECT_DOUBLE_EQ(10.0, s.exposureMs);
    EXPECT_DOUBLE_EQ(0.3, s.jitterMs);
    unsetenv("LUMICOR_SIM_EXPOSURE_MS");
    unsetenv("LUMICOR_SIM_DISPLAY_LATENCY_MS");
    unsetenv("LUMICOR_SIM_JITTER_MS");
}

TEST(CameraModel, FramesFreeRunOnTheirPeriodWithinTheJitter) {
    unsetenv("DISPLAY");
    CameraModelSettings s;
    CameraModelSettingsInit(&s, 32, 24, 30.0, 500);
    s.jitterMs = 2.0;
    CameraModel *m = CameraModelNew(&s);
    int64_t period = 33333333, worst = 0;
    for (int64_t k = 1; k < 300; k++) {
        int64_t gap = CameraModelDeliveryNs(m, k) - CameraModelDeliveryNs(m, k - 1);
        worst = std::max<int64_t>(worst, std::llabs(gap - period));
        EXPECT_EQ(k, CameraModelFrameAt(m, CameraModelDeliveryNs(m, k)));
        EXPECT_EQ(k, CameraModelFrameAt(m, CameraModelDeliveryNs(m, k - 1) + 1));
    }
    EXPECT_LE(worst, 4 * kMs + 1);
    EXPECT_GT(worst, kMs) << "no jitter at all";
    // Without a display the camera sees black, and its mark.
    std::vector<uint8_t> rgb(32 * 24 * 3, 9);
    CameraModelRender(m, 3, rgb.data());
    int lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) lit += rgb[i] == 255;
    EXPECT_EQ(64, lit);
    CameraModelFree(m);
}

// The two clocks' settings, cleared before and after each use.
const char *const kClockSettings[] = {"LUMICOR_SIM_DISPLAY_HZ", "LUMICOR_SIM_DISPLAY_PHASE_MS",
                                      "LUMICOR_SIM_DISPLAY_LATENCY_MS", "LUMICOR_SIM_CAMERA_PPM",
                                      "LUMICOR_SIM_JITTER_MS"};

void ClearClockSettings() {
    for (const char *name : kClockSettings) unsetenv(name);
}

TEST(CameraModelDisplayTiming, RefreshesAndShownTimesFollowTheDisplaysRateAndPhase) {
    struct Case {
        const char *hz, *phaseMs, *latencyMs;
        int64_t t0, changed;      // frame 0 starts; a change reaches the server
        int64_t refresh, shown;   // the next refresh; when the change shows
    } cases[] = {
        // 75 Hz: a refresh every 13.333333 ms from t0 + 2.5 ms.
        {"75", "2.5", "4", 1000 * kMs, 1000 * kMs, 1002500000, 1006500000},
        {"75", "2.5", "4", 1000 * kMs, 1002500001, 1015833333, 1019833333},
        {"75", "2.5", "4", 1000 * kMs, 1020 * kMs, 1029166666, 1033166666},
        {"75", "2.5", "4", 1000 * kMs, 988 * kMs, 989166667, 993166667},  // before t0 too
        // 59.94 Hz from t0: a refresh every 16.683350 ms; the 1000th comes
        // 16.683 ms after a 60 Hz display's, a whole refresh behind.
        {"59.94", "0", "0", 0, 1, 16683350, 16683350},
        {"59.94", "0", "0", 0, 16683349999, 16683350000, 16683350000},
        // 144 Hz at the default phase, longer than its refresh of 6.944444
        // ms: the grid holds one 0.355556 ms after t0 as well.
        {"144", "", "", 0, 0, 355556, 355556 + 10 * kMs},
    };
    for (const Case &c : cases) {
        ClearClockSettings();
        setenv("LUMICOR_SIM_DISPLAY_HZ", c.hz, 1);
        setenv("LUMICOR_SIM_DISPLAY_PHASE_MS", c.phaseMs, 1);
        setenv("LUMICOR_SIM_DISPLAY_LATENCY_MS", c.latencyMs, 1);
        CameraModelSettings s;
        CameraModelSettingsInit(&s, 320, 240, 30.0, 500);
        DisplayTiming d = CameraModelDisplayTiming(&s, c.t0);
        EXPECT_EQ(c.refresh, DisplayNextRefreshNs(&d, c.changed)) << c.hz << " Hz at " << c.changed;
        EXPECT_EQ(c.shown, DisplayShownNs(&d, c.changed)) << c.hz << " Hz at " << c.changed;
    }
    ClearClockSettings();
}

TEST(CameraModelDisplayTiming, DefaultsAreTheLockedRigAndNonsenseIsIgnored) {
    ClearClockSettings();
    CameraModelSettings s;
    CameraModelSettingsInit(&s, 320, 240, 30.0, 500);
    EXPECT_DOUBLE_EQ(60.0, s.refreshHz);
    EXPECT_DOUBLE_EQ(7.3, s.displayPhaseMs);
    EXPECT_DOUBLE_EQ(0.0, s.clockPpm);
    DisplayTiming d = CameraModelDisplayTiming(&s, 0);
    EXPECT_EQ(16666667, d.refreshNs);
    EXPECT_EQ(7300000, d.phaseNs);
    struct Case {
        const char *name, *text;
    } ignored[] = {
        {"LUMICOR_SIM_DISPLAY_HZ", "5"},     {"LUMICOR_SIM_DISPLAY_HZ", "2000"},
        {"LUMICOR_SIM_DISPLAY_HZ", "fast"},  {"LUMICOR_SIM_DISPLAY_PHASE_MS", "-1"},
        {"LUMICOR_SIM_DISPLAY_PHASE_MS", "1001"}, {"LUMICOR_SIM_CAMERA_PPM", "20000"},
        {"LUMICOR_SIM_CAMERA_PPM", "-20000"}, {"LUMICOR_SIM_CAMERA_PPM", "1e3x"},
    };
    for (const Case &c : ignored) {
        ClearClockSettings();
        setenv(c.name, c.text, 1);
        CameraModelSettingsInit(&s, 320, 240, 30.0, 500);
        EXPECT_DOUBLE_EQ(60.0, s.refreshHz) << c.name << "=" << c.text;
        EXPECT_DOUBLE_EQ(7.3, s.displayPhaseMs) << c.name << "=" << c.text;
        EXPECT_DOUBLE_EQ(0.0, s.clockPpm) << c.name << "=" << c.text;
    }
    ClearClockSettings();
}

TEST(CameraModel, TheSensorsPeriodCarriesItsClocksError) {
    // + is a camera that runs slow: +1000 ppm at 30 frames/s is 29.97.
    struct Case {
        double fps;
        const char *ppm;
        int64_t periodNs;
    } cases[] = {
        {30, "", 33333333},       {30, "1000", 33366667}, {30, "-1000", 33300000},
        {7.5, "-250", 133300000}, {1.875, "100", 533386667},
    };
    for (const Case &c : cases) {
        ClearClockSettings();
        setenv("LUMICOR_SIM_CAMERA_PPM", c.ppm, 1);
        CameraModelSettings s;
        CameraModelSettingsInit(&s, 32, 24, c.fps, 500);
        EXPECT_NEAR(1000.0 / c.fps, s.periodMs, 1e-9) << "the nominal period stays";
        EXPECT_EQ(c.periodNs, CameraModelSensorPeriodNs(&s)) << c.fps << " at " << c.ppm << " ppm";
    }
    // The free-running sensor keeps that period: 1000 frames at +1000 ppm
    // end 33.3 ms, a whole nominal period, later than at the nominal rate.
    ClearClockSettings();
    setenv("LUMICOR_SIM_CAMERA_PPM", "1000", 1);
    setenv("LUMICOR_SIM_JITTER_MS", "0", 1);
    unsetenv("DISPLAY");
    CameraModelSettings s;
    CameraModelSettingsInit(&s, 32, 24, 30.0, 500);
    CameraModel *m = CameraModelNew(&s);
    EXPECT_EQ(1000 * 33366667LL, CameraModelDeliveryNs(m, 1000) - CameraModelDeliveryNs(m, 0));
    EXPECT_EQ(1000, CameraModelFrameAt(m, CameraModelDeliveryNs(m, 1000)));
    EXPECT_EQ(1000, CameraModelFrameAt(m, CameraModelDeliveryNs(m, 999) + 1));
    CameraModelFree(m);
    ClearClockSettings();
}

TEST(CameraModel, UyvyMatchesLibdc1394sForwardTransform) {
    // Flat colours survive a pixel pair unchanged; values from libdc1394's
    // RGB2YUV for these inputs.
    struct Case {
        uint8_t r, g, b, u, y, v;
    } cases[] = {{0, 0, 0, 128, 0, 128},
                 {255, 255, 255, 128, 255, 128},
                 {255, 0, 0, 85, 76, 255},
                 {0, 0, 255, 255, 29, 107}};
    for (const Case &c : cases) {
        uint8_t rgb[6] = {c.r, c.g, c.b, c.r, c.g, c.b}, uyvy[4];
        CameraModelRgbToUyvy(rgb, uyvy, 2, 1);
        EXPECT_EQ(c.u, uyvy[0]) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
        EXPECT_EQ(c.y, uyvy[1]);
        EXPECT_EQ(c.v, uyvy[2]);
        EXPECT_EQ(c.y, uyvy[3]);
    }
}

}  // namespace

// A shaky or moved camera: where each frame's picture stands.
namespace {

TEST(CameraShakeMove, WholeAndFractionalMovesShareLightBetweenNeighbours) {
    // One row, one channel's worth repeated in all three.
    struct Case {
        double dx;
        int out[4];
    } cases[] = {
        {0, {0, 100, 200, 100}},
        {1, {0, 0, 100, 200}},         // the border continues the picture
        {-1, {100, 200, 100, 100}},
        {0.5, {0, 50, 150, 150}},
        {-0.25, {25, 125, 175, 100}},
    };
    const int in[4] = {0, 100, 200, 100};
    for (const Case &c : cases) {
        std::vector<uint8_t> rgb;
        for (int v : in) rgb.insert(rgb.end(), 3, (uint8_t)v);
        CameraShakeMove(rgb.data(), 4, 1, c.dx, 0);
        for (int x = 0; x < 4; x++)
            for (int ch = 0; ch < 3; ch++) EXPECT_EQ(c.out[x], rgb[x * 3 + ch]) << c.dx << " at " << x;
    }
}

TEST(CameraShakeOf, EachFrameStandsWithinTheShakeAndTheOffsetFileMovesThemAll) {
    char path[] = "/tmp/lumicor-offset-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("LUMICOR_SIM_SHAKE_PX", "2", 1);
    setenv("LUMICOR_SIM_OFFSET_FILE", path, 1);
    CameraShake s;
    CameraShakeInit(&s);
    unsetenv("LUMICOR_SIM_SHAKE_PX");
    unsetenv("LUMICOR_SIM_OFFSET_FILE");
    double farthest = 0, meanX = 0;
    std::vector<double> xs;
    for (int k = 0; k < 2000; k++) {
        double dx, dy, again_x, again_y;
        CameraShakeOf(&s, k, &dx, &dy);
        CameraShakeOf(&s, k, &again_x, &again_y);
        EXPECT_EQ(dx, again_x);
        EXPECT_EQ(dy, again_y);
        farthest = std::max(farthest, std::hypot(dx, dy));
        meanX += dx / 2000;
        xs.push_back(dx);
    }
    EXPECT_LE(farthest, 2.0);
    EXPECT_GT(farthest, 1.9);
    EXPECT_NEAR(0, meanX, 0.1);
    // An empty file leaves the picture where it was; "12 7" moves every
    // frame by that, about the same shake.
    FILE *f = fopen(path, "w");
    fprintf(f, "12 7\n");
    fclose(f);
    struct timespec later[2] = {{0, UTIME_NOW}, {2000000000, 0}};
    utimensat(AT_FDCWD, path, later, 0);
    for (int k = 0; k < 50; k++) {
        double dx, dy;
        CameraShakeOf(&s, k, &dx, &dy);
        EXPECT_NEAR(12 + xs[k], dx, 1e-9);
    }
    unlink(path);
}

}  // namespace
