// A virtual rig means what the real-time camera model means: the same
// defaults, the same sensor period and refreshes, and the same picture of
// a screen that changed during an exposure.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "platform/camera_model/camera_model.h"
#include "platform/camera_model/scene_history.h"
#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_render.h"
#include "tools/rig_sim/rig_timeline.h"

namespace {

const int64_t kMs = 1000000;

TEST(RigAndModel, TheDefaultsPeriodsAndRefreshesAreTheCameraModels) {
    struct Case {
        double fps, ppm, hz, phase;
    } cases[] = {{30, 0, 60, 7.3}, {1.875, 1000, 59.94, 3}, {120, -1000, 144, 0.5}};
    for (const Case &c : cases) {
        for (const char *v : {"LUMICOR_SIM_EXPOSURE_MS", "LUMICOR_SIM_DISPLAY_LATENCY_MS",
                              "LUMICOR_SIM_JITTER_MS", "LUMICOR_SIM_DISPLAY_HZ",
                              "LUMICOR_SIM_DISPLAY_PHASE_MS", "LUMICOR_SIM_CAMERA_PPM"})
            unsetenv(v);
        CameraModelSettings m;
        CameraModelSettingsInit(&m, 320, 240, c.fps, 500);
        m.clockPpm = c.ppm;
        m.refreshHz = c.hz;
        m.displayPhaseMs = c.phase;
        RigSettings r;
        RigSettingsInit(&r, 320, 240, c.fps);
        r.camera.clockPpm = c.ppm;
        r.display.refreshHz = c.hz;
        r.display.phaseMs = c.phase;
        EXPECT_EQ(m.exposureMs, r.camera.exposureMs) << c.fps;
        EXPECT_DOUBLE_EQ(m.readoutMs, r.camera.readoutMs) << c.fps;
        EXPECT_EQ(m.jitterMs, r.camera.jitterMs);
        EXPECT_EQ(m.displayLatencyMs, r.display.panelDelayMs);
        EXPECT_EQ((double)CameraModelSensorPeriodNs(&m), RigPeriodNs(&r)) << c.fps;
        // Frame 0 of the rig starts at 0, as the model's at its t0.
        DisplayTiming d = CameraModelDisplayTiming(&m, 0);
        for (int64_t t = -30 * kMs; t < 3000 * kMs; t += 7 * kMs + 123)
            ASSERT_EQ(DisplayShownNs(&d, t), RigShownNs(&r, t)) << c.hz << " at " << t;
    }
}

// A screen that changes from half 0 to half 1 in the middle of frame 0's
// exposure, through a rolling shutter and a scan-out: the model's scene
// history blends it row by row, the rig from its truth; the two agree to
// the rounding of a grey level.
TEST(RigAndModel, AFrameOfAChangingScreenIsTheModelsPicture) {
    const int w = 8, h = 60;
    for (double rolling : {0.0, 16.0, 33.0}) {
        for (double scanout : {0.0, 14.0}) {
            RigSettings s;
            RigSettingsInit(&s, w, h, 30.0);
            s.camera.jitterMs = 0;
            s.camera.rollingMs = rolling;
            s.display.scanoutMs = scanout;
            s.camera.sensor.ideal = 1;
            RigPictures p;
            p.width = w;
            p.height = h;
            for (int i = 0; i < RIG_SCENES; i++) p.scene[i].resize(w * h * 3);
            for (size_t i = 0; i < p.scene[0].size(); i++) {
                p.scene[0][i] = (uint8_t)(40 + i % 170);
                p.scene[1][i] = (uint8_t)(230 - i % 190);
                p.scene[RIG_LIVE_VIEW][i] = 90;
            }
            RigScreen screen;
            RigScreenInit(&screen, RIG_LIVE_VIEW);
            RigScreenShow(&screen, -20 * kMs, 0);
            RigScreenShow(&screen, 4 * kMs, 1);
            SceneHistory history;
            SceneHistoryInit(&history, w, h, 1000 * kMs);
            SceneHistoryAdd(&history, -20 * kMs, p.scene[0].data(), -20 * kMs);
            SceneHistoryAdd(&history, 4 * kMs, p.scene[1].data(), 4 * kMs);

            std::vector<uint8_t> model(w * h * 3), rig(w * h * 3);
            SceneHistoryExposeRows(&history, 0, 10 * kMs, (rolling - scanout) * 1e6 / h,
                                   model.data());
            Sensor sensor;
            SensorInit(&sensor, &s.camera.sensor, w, h);
            RigRender(&s, &screen, &p, &sensor, 0, rig.data());
            int blended = 0;
            for (size_t i = 0; i < rig.size(); i++) {
                ASSERT_NEAR(model[i], rig[i], 1) << rolling << " " << scanout << " at " << i;
                blended += rig[i] != p.scene[0][i] && rig[i] != p.scene[1][i];
            }
            EXPECT_GT(blended, 0);
        }
    }
}

}  // namespace
