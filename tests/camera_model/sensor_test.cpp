// The sensor as a camera's user measures it: noise from two frames of a
// still scene, the black level, gain, automatic gain, flicker, a rolling
// shutter's band, and the settings the environment gives.
#include <gtest/gtest.h>

#include "platform/camera_model/camera_model.h"
#include "platform/camera_model/scene_history.h"
#include "platform/camera_model/sensor.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const int kW = 320, kH = 240;
const int64_t kMs = 1000000;

const char *const kSettings[] = {
    "LUMICOR_SIM_IDEAL",          "LUMICOR_SIM_NOISE",   "LUMICOR_SIM_BLACK_LEVEL",
    "LUMICOR_SIM_CONTRAST",       "LUMICOR_SIM_FLICKER", "LUMICOR_SIM_FLICKER_PERCENT",
    "LUMICOR_SIM_ROLLING_MS",     "LUMICOR_SIM_SCANOUT_MS", "LUMICOR_SIM_GAIN_AUTO"};

struct Clean : ::testing::Test {
    void SetUp() override {
        for (const char *name : kSettings) unsetenv(name);
    }
    void TearDown() override { SetUp(); }
};

// One frame of a flat scene of value v, through the sensor, steady light.
std::vector<uint8_t> Shoot(Sensor *sn, int64_t frame, uint8_t v) {
    std::vector<uint8_t> rgb((size_t)kW * kH * 3, v);
    std::vector<double> ones(kH, 1.0);
    SensorApply(sn, frame, ones.data(), ones.data(), rgb.data());
    return rgb;
}

double Mean(const std::vector<uint8_t> &a) {
    double sum = 0;
    for (uint8_t x : a) sum += x;
    return sum / a.size();
}

// Temporal noise as EMVA 1288 measures it: the difference of two frames of
// a still scene cancels the fixed pattern; its spread is sqrt(2) sigma.
double TemporalNoise(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    double sum = 0, sum2 = 0;
    for (size_t i = 0; i < a.size(); i++) {
        double d = (double)a[i] - b[i];
        sum += d;
        sum2 += d * d;
    }
    double n = (double)a.size(), mean = sum / n;
    return std::sqrt((sum2 / n - mean * mean) / 2.0);
}

struct Measured {
    double mean, noise;
};

Measured Measure(Sensor *sn, uint8_t v, int64_t frame = 0) {
    std::vector<uint8_t> a = Shoot(sn, frame, v), b = Shoot(sn, frame + 1, v);
    return {(Mean(a) + Mean(b)) / 2, TemporalNoise(a, b)};
}

TEST_F(Clean, AtTheDefaultsMidGreyHasAboutOneAndAHalfLevelsOfNoise) {
    SensorSettings s;
    SensorSettingsInit(&s);
    Sensor sn;
    SensorInit(&sn, &s, kW, kH);
    Measured grey = Measure(&sn, 128);
    EXPECT_NEAR(1.5, grey.noise, 0.15);
    // The screen: black well above the sensor's, white short of full scale.
    EXPECT_NEAR(20.0, Measure(&sn, 0).mean, 1.0);
    EXPECT_NEAR(220.0, Measure(&sn, 255).mean, 2.0);
    EXPECT_NEAR(120.0, grey.mean, 1.5);
    // Frames of a still scene are never equal twice.
    EXPECT_NE(Shoot(&sn, 5, 128), Shoot(&sn, 6, 128));
    // But a frame is a function of its index.
    EXPECT_EQ(Shoot(&sn, 5, 128), Shoot(&sn, 5, 128));
}

TEST_F(Clean, WithoutLightTheSensorShowsItsBlackLevelAndReadNoise) {
    SensorSettings s;
    SensorSettingsInit(&s);
    s.ambientDn = 0;  // a room with the lights off, a screen showing black
    Sensor sn;
    SensorInit(&sn, &s, kW, kH);
    Measured dark = Measure(&sn, 0);
    EXPECT_NEAR(8.0, dark.mean, 0.3);
    // Read noise and quantisation only: well under the mid grey's.
    EXPECT_GT(dark.noise, 0.2);
    EXPECT_LT(dark.noise, 0.6);
}

TEST_F(Clean, ShotNoiseGrowsWithTheSignal) {
    SensorSettings s;
    SensorSettingsInit(&s);
    s.ambientDn = 0;
    Sensor sn;
    SensorInit(&sn, &s, kW, kH);
    // Shot noise variance is K times the signal: proportional to it.
    const uint8_t values[] = {32, 64, 128, 255};
    Measured m[4];
    for (int i = 0; i < 4; i++) m[i] = Measure(&sn, values[i], 10 * i);
    for (int i = 1; i < 4; i++) EXPECT_GT(m[i].noise, m[i - 1].noise * 1.2) << (int)values[i];
    double perDn0 = (m[0].noise * m[0].noise) / (m[0].mean - 8.0);
    double perDn3 = (m[3].noise * m[3].noise) / (m[3].mean - 8.0);
    EXPECT_NEAR(1.0, perDn3 / perDn0, 0.3);
}

TEST_F(Clean, ManualGainScalesSignalAndNoise) {
    SensorSettings s;
    SensorSettingsInit(&s);
    Sensor sn;
    SensorInit(&sn, &s, kW, kH);
    Measured one = Measure(&sn, 64);
    SensorSetGain(&sn, 2.0);
    Measured two = Measure(&sn, 64);
    EXPECT_NEAR(2.0, (two.mean - 8.0) / (one.mean - 8.0), 0.05);
    EXPECT_NEAR(2.0, two.noise / one.noise, 0.25);
    // Beyond the sensor's range the gain stops at its end.
    SensorSetGain(&sn, 100.0);
    EXPECT_DOUBLE_EQ(4.0, SensorGain(&sn));
    SensorSetGain(&sn, 0.1);
    EXPECT_DOUBLE_EQ(1.0, SensorGain(&sn));
}

TEST_F(Clean, AutoGainConvergesOnItsAimAndHoldsWhenSwitchedOff) {
    SensorSettings s;
    SensorSettingsInit(&s);
    Sensor sn;
    SensorInit(&sn, &s, kW, kH);
    SensorSetAutoGain(&sn, 1);
    // A dark scene, 8 + 12 + 31 = 51 at gain 1: the AGC climbs toward 100.
    std::vector<double> means;
    for (int k = 0; k < 30; k++) means.push_back(Mean(Shoot(&sn, k, 40)));
    EXPECT_NEAR(51.0, means[0], 2.0);
    EXPECT_GT(means[3], means[0] + 10) << "moves a fraction of the way each frame";
    EXPECT_LT(means[1], 100.0 * 0.97) << "and not all the way at once";
    EXPECT_NEAR(100.0, means.back(), 5.0);
    double reached = SensorGain(&sn);
    EXPECT_GT(reached, 1.7);

    // Switched off, a brighter scene leaves the gain where it was.
    SensorSetAutoGain(&sn, 0);
    for (int k = 30; k < 40; k++) Shoot(&sn, k, 200);
    EXPECT_DOUBLE_EQ(reached, SensorGain(&sn));
    // Switched on again, it comes down, and stops at the bottom of its range.
    SensorSetAutoGain(&sn, 1);
    for (int k = 40; k < 80; k++) Shoot(&sn, k, 200);
    EXPECT_DOUBLE_EQ(1.0, SensorGain(&sn));
}

TEST_F(Clean, TheEnvironmentCanPinAutomaticGainWhateverTheCameraIsTold) {
    struct Case {
        const char *value;
        int told, want;
    } cases[] = {{"", 1, 1}, {"", 0, 0}, {"0", 1, 0}, {"1", 0, 1}, {"yes", 0, 0}};
    for (const Case &c : cases) {
        setenv("LUMICOR_SIM_GAIN_AUTO", c.value, 1);
        SensorSettings s;
        SensorSettingsInit(&s);
        Sensor sn;
        SensorInit(&sn, &s, 8, 8);
        SensorSetAutoGain(&sn, c.told);
        EXPECT_EQ(c.want, SensorAutoGain(&sn)) << "'" << c.value << "' told " << c.told;
    }
}

TEST_F(Clean, RandomFlickerMovesAFlatFramesMeanByAboutTheSetAmount) {
    setenv("LUMICOR_SIM_FLICKER_PERCENT", "3", 1);
    SensorSettings s;
    SensorSettingsInit(&s);
    s.ambientDn = 0;
    Sensor sn;
    SensorInit(&sn, &s, kW, kH);
    std::vector<double> signal;
    for (int k = 0; k < 100; k++) {
        std::vector<double> light(kH, SensorFrameFactor(&s, k));
        std::vector<uint8_t> rgb((size_t)kW * kH * 3, 128);
        SensorApply(&sn, k, light.data(), light.data(), rgb.data());
        signal.push_back(Mean(rgb) - 8.0);
    }
    double avg = 0;
    for (double x : signal) avg += x / signal.size();
    double worst = 0, steps = 0;
    for (size_t k = 0; k < signal.size(); k++) {
        worst = std::max(worst, std::fabs(signal[k] / avg - 1));
        if (k) steps += std::fabs(signal[k] - signal[k - 1]) / avg / (signal.size() - 1);
    }
    EXPECT_GT(worst, 0.025);
    EXPECT_LT(worst, 0.035);
    EXPECT_GT(steps, 0.01) << "frame to frame, not a slow drift";
}

TEST_F(Clean, LampsAndBacklightsFlickerMoreInShortExposures) {
    SensorSettings s;
    SensorSettingsInit(&s);
    EXPECT_DOUBLE_EQ(1.0, SensorLampMean(&s, 0, kMs)) << "steady unless asked";
    setenv("LUMICOR_SIM_FLICKER", "mains:100", 1);
    SensorSettingsInit(&s);
    ASSERT_EQ(kFlickerMains, s.flicker);
    // Mean and spread over phases of the lamp for each exposure.
    struct Case {
        int64_t exposureNs;
        double lo, hi;  // the spread of the mean light: max - min
    } cases[] = {
        {10 * kMs, 0.0, 1e-6},   // whole lamp cycles: no flicker at all
        {15 * kMs, 0.35, 0.5},   // one and a half: 2 / (3 pi) either side
        {1 * kMs, 1.7, 2.0},     // an instant of a bare rectified sine
    };
    for (const Case &c : cases) {
        double lo = 9, hi = -9, sum = 0;
        for (int i = 0; i < 100; i++) {
            int64_t from = 1000 * kMs + i * 100000;  // phases across one 10 ms cycle
            double v = SensorLampMean(&s, from, from + c.exposureNs);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
        }
        EXPECT_NEAR(1.0, sum / 100, 0.02) << c.exposureNs;
        EXPECT_GE(hi - lo, c.lo) << c.exposureNs;
        EXPECT_LE(hi - lo, c.hi) << c.exposureNs;
    }
    setenv("LUMICOR_SIM_FLICKER", "pwm:250:0.8", 1);
    SensorSettingsInit(&s);
    ASSERT_EQ(kFlickerPwm, s.flicker);
    EXPECT_NEAR(1.0, SensorBacklightMean(&s, 3 * kMs, 3 * kMs + 4 * kMs), 1e-9);  // one period
    EXPECT_NEAR(1.25, SensorBacklightMean(&s, 8 * kMs, 8 * kMs + 2 * kMs), 1e-9);  // lit throughout
    EXPECT_NEAR(0.0, SensorBacklightMean(&s, 3 * kMs + 500000, 4 * kMs - 100000), 1e-9);  // dark gap
}

TEST_F(Clean, SettingsComeFromTheEnvironmentAndNonsenseIsIgnored) {
    struct Case {
        const char *name, *value;
        double SensorSettings::*field;
        double want;
    } cases[] = {
        {"LUMICOR_SIM_NOISE", "3", &SensorSettings::noiseDn, 3},
        {"LUMICOR_SIM_NOISE", "loud", &SensorSettings::noiseDn, 1.5},
        {"LUMICOR_SIM_BLACK_LEVEL", "16", &SensorSettings::blackLevel, 16},
        {"LUMICOR_SIM_BLACK_LEVEL", "-1", &SensorSettings::blackLevel, 8},
        {"LUMICOR_SIM_CONTRAST", "0.5", &SensorSettings::contrast, 0.5},
        {"LUMICOR_SIM_CONTRAST", "2", &SensorSettings::contrast, 200.0 / 255},
        {"LUMICOR_SIM_ROLLING_MS", "25", &SensorSettings::rollingMs, 25},
        {"LUMICOR_SIM_SCANOUT_MS", "0", &SensorSettings::scanoutMs, 0},
        {"LUMICOR_SIM_SCANOUT_MS", "", &SensorSettings::scanoutMs, 14},
        {"LUMICOR_SIM_FLICKER_PERCENT", "3", &SensorSettings::flickerPercent, 3},
    };
    for (const Case &c : cases) {
        setenv(c.name, c.value, 1);
        SensorSettings s;
        SensorSettingsInit(&s);
        EXPECT_DOUBLE_EQ(c.want, s.*c.field) << c.name << "=" << c.value;
        unsetenv(c.name);
    }
    const char *flickers[] = {"mains", "pwm:240", "pwm:240:1.5", "strobe:100", "mains:-5"};
    for (const char *text : flickers) {
        setenv("LUMICOR_SIM_FLICKER", text, 1);
        SensorSettings s;
        SensorSettingsInit(&s);
        EXPECT_EQ(kFlickerNone, s.flicker) << text;
    }
}

TEST_F(Clean, TheIdealSensorPassesTheSceneUnchanged) {
    setenv("LUMICOR_SIM_IDEAL", "1", 1);
    setenv("LUMICOR_SIM_NOISE", "4", 1);  // the ideal sensor wins
    SensorSettings s;
    SensorSettingsInit(&s);
    EXPECT_DOUBLE_EQ(0.0, s.scanoutMs);
    Sensor sn;
    SensorInit(&sn, &s, kW, kH);
    SensorSetAutoGain(&sn, 1);
    std::vector<uint8_t> scene((size_t)kW * kH * 3);
    for (size_t i = 0; i < scene.size(); i++) scene[i] = (uint8_t)(i * 7);
    std::vector<uint8_t> rgb = scene;
    std::vector<double> ones(kH, 1.0);
    for (int k = 0; k < 3; k++) SensorApply(&sn, k, ones.data(), ones.data(), rgb.data());
    EXPECT_EQ(scene, rgb);
}

// A 1-pixel-wide scene of kH rows that turns from 200 to 50 at 100 ms.
TEST_F(Clean, RollingShutterShowsAChangeAsABand) {
    SceneHistory h;
    SceneHistoryInit(&h, 1, kH, 1000 * kMs);
    std::vector<uint8_t> before(kH * 3, 200), after(kH * 3, 50);
    SceneHistoryAdd(&h, 10 * kMs, before.data(), 10 * kMs);
    SceneHistoryAdd(&h, 100 * kMs, after.data(), 100 * kMs);
    // Rows start 25 ms apart top to bottom, 5 ms exposures, the first at 85 ms:
    // rows up to 10 ms in end before the change, rows from 15 ms in start after it.
    std::vector<uint8_t> rgb(kH * 3);
    SceneHistoryExposeRows(&h, 85 * kMs, 90 * kMs, 25.0 * kMs / kH, rgb.data());
    int old = 0, fresh = 0;
    for (int r = 0; r < kH; r++) {
        if (r > 0) {
            EXPECT_LE(rgb[r * 3], rgb[(r - 1) * 3]) << "top old, bottom new";
        }
        old += rgb[r * 3] == 200;
        fresh += rgb[r * 3] == 50;
    }
    EXPECT_NEAR(kH * 10 / 25, old, 2);
    EXPECT_NEAR(kH * 10 / 25, fresh, 2);
    // A screen scanning out as fast as the shutter rolls undoes the band.
    SceneHistoryExposeRows(&h, 85 * kMs, 90 * kMs, 0.0, rgb.data());
    for (int r = 0; r < kH; r++) EXPECT_EQ(200, rgb[r * 3]);
}

TEST_F(Clean, ARollingShutterSlowerThanTheLinkDelaysDelivery) {
    unsetenv("DISPLAY");
    // 10 ms exposure, 30 ms readout: the frame is whole when its last row is read.
    struct Case {
        double rollingMs, deliveredMs;
    } cases[] = {{0, 40}, {25, 40}, {45, 55}};
    for (const Case &c : cases) {
        CameraModelSettings s;
        CameraModelSettingsInit(&s, kW, kH, 30.0, 500);
        s.jitterMs = 0;
        s.sensor.rollingMs = c.rollingMs;
        // The clock starts while the model is made: frame 0's start lies
        // between these two readings.
        int64_t before = CameraModelNowNs();
        CameraModel *m = CameraModelNew(&s);
        int64_t after = CameraModelNowNs();
        int64_t delivered = CameraModelDeliveryNs(m, 0);
        CameraModelFree(m);
        EXPECT_GE(c.deliveredMs * 1e6, (double)(delivered - after) - 1e4) << c.rollingMs;
        EXPECT_LE(c.deliveredMs * 1e6, (double)(delivered - before) + 1e4) << c.rollingMs;
    }
}

TEST_F(Clean, AutomaticGainRaisesADarkScreensPicture) {
    unsetenv("DISPLAY");
    CameraModelSettings s;
    CameraModelSettingsInit(&s, kW, kH, 30.0, 500);
    CameraModel *m = CameraModelNew(&s);
    CameraModelSetAutoGain(m, 1);
    std::vector<uint8_t> rgb((size_t)kW * kH * 3);
    for (int k = 0; k < 30; k++) CameraModelRender(m, k, rgb.data());
    // Black screen in a lit room: the sensor's black plus the room's light,
    // and the AGC, aiming higher, has raised the gain.
    EXPECT_GT(CameraModelGain(m), 1.5);
    CameraModelFree(m);
}

}  // namespace
