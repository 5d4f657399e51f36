// The sensor's response to light: gain, offset, noise and flicker.
#include "platform/camera_model/sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

static const double kTwoPi = 6.283185307179586;
static const int kGaussBits = 12;  // quantiles in the table: 4096

void ModelSettingNumber(const char *name, double *value, double lo, double hi) {
    const char *text = std::getenv(name);
    if (!text || !*text) return;
    char *end;
    double v = std::strtod(text, &end);
    if (*end == '\0' && v >= lo && v <= hi) *value = v;
}

// "mains:100", "mains:120:0.3" (depth), "pwm:240:0.8" (duty), "off".
// Anything else leaves the lamps steady.
static void EnvFlicker(SensorSettings *s) {
    const char *text = std::getenv("LUMICOR_SIM_FLICKER");
    if (!text || !*text) return;
    double hz = 0, third = -1;
    char kind[8] = "";
    int n = std::sscanf(text, "%7[a-z]:%lf:%lf", kind, &hz, &third);
    if (n >= 2 && !std::strcmp(kind, "mains") && hz > 0 && hz <= 10000) {
        s->flicker = kFlickerMains;
        s->flickerHz = hz;
        if (n == 3 && third >= 0 && third <= 1) s->flickerDepth = third;
    } else if (n == 3 && !std::strcmp(kind, "pwm") && hz > 0 && hz <= 1e6 && third > 0 &&
               third <= 1) {
        s->flicker = kFlickerPwm;
        s->flickerHz = hz;
        s->flickerDuty = third;
    }
}

void SensorSettingsDefaults(SensorSettings *s) {
    std::memset(s, 0, sizeof *s);
    // A machine-vision camera at its minimum gain, 10 ms exposure, aperture
    // set so that an office monitor's white (about 250 cd/m2) comes out near
    // 220 and its black, room light reflected plus the panel's leakage, near
    // 20: a contrast of about 11:1 as the camera sees it.
    s->noiseDn = 1.5;
    s->readNoiseE = 10.0;
    s->blackLevel = 8.0;
    s->ambientDn = 12.0;
    s->contrast = 200.0 / 255.0;
    s->dsnuDn = 0.3;
    s->prnu = 0.005;
    s->flickerDepth = 1.0;
    s->flickerDuty = 1.0;
    // Panels scan a refresh out over most of its 16.7 ms.
    s->scanoutMs = 14.0;
    s->gainMin = 1.0;
    s->gainMax = 4.0;
    s->agcTargetDn = 100.0;
    s->agcSpeed = 0.3;
    s->gainAutoForced = -1;
}

void SensorSettingsInit(SensorSettings *s) {
    SensorSettingsDefaults(s);
    const char *ideal = std::getenv("LUMICOR_SIM_IDEAL");
    if (ideal && !std::strcmp(ideal, "1")) {
        // The old ideal sensor, exactly: what the screen shows is the frame.
        s->ideal = 1;
        s->scanoutMs = 0.0;
    }
    ModelSettingNumber("LUMICOR_SIM_NOISE", &s->noiseDn, 0.0, 50.0);
    ModelSettingNumber("LUMICOR_SIM_BLACK_LEVEL", &s->blackLevel, 0.0, 128.0);
    ModelSettingNumber("LUMICOR_SIM_CONTRAST", &s->contrast, 0.0, 1.0);
    ModelSettingNumber("LUMICOR_SIM_FLICKER_PERCENT", &s->flickerPercent, 0.0, 50.0);
    ModelSettingNumber("LUMICOR_SIM_ROLLING_MS", &s->rollingMs, 0.0, 1000.0);
    ModelSettingNumber("LUMICOR_SIM_SCANOUT_MS", &s->scanoutMs, 0.0, 1000.0);
    EnvFlicker(s);
    // For tests that want a still gain whatever the program does.
    const char *agc = std::getenv("LUMICOR_SIM_GAIN_AUTO");
    if (agc && (!std::strcmp(agc, "0") || !std::strcmp(agc, "1"))) s->gainAutoForced = agc[0] - '0';
}

static uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

static double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Quantiles at the middle of 4096 equal slices of probability, by
// bisection: drawn uniformly they are a standard normal to +-3.5. Made once
// per process; every camera shares them.
static const std::vector<float> &GaussTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t((size_t)1 << kGaussBits);
        for (size_t i = 0; i < t.size(); i++) {
            double p = (i + 0.5) / (double)t.size(), lo = -8, hi = 8;
            for (int it = 0; it < 40; it++) {
                double mid = 0.5 * (lo + hi);
                (NormalCdf(mid) < p ? lo : hi) = mid;
            }
            t[i] = (float)(0.5 * (lo + hi));
        }
        return t;
    }();
    return table;
}

void SensorInit(Sensor *sn, const SensorSettings *s, int width, int height) {
    sn->s = *s;
    sn->width = width;
    sn->height = height;
    sn->gain = s->gainMin;
    sn->autoGain = s->gainAutoForced > 0;
    // K from the noise asked for at mid grey: variance in DN squared is
    // (K r)^2 for the read noise r, K mu for the shot noise of a signal of
    // mu DN, and 1/12 for the quantisation.
    double mu = s->ambientDn + s->contrast * 128.0;
    double r2 = s->readNoiseE * s->readNoiseE;
    double c = 1.0 / 12.0 - s->noiseDn * s->noiseDn;
    sn->k = 0.0;
    if (c < 0 && mu > 0) sn->k = r2 > 0 ? (-mu + std::sqrt(mu * mu - 4 * r2 * c)) / (2 * r2) : -c / mu;

    // The ideal sensor needs none of the tables.
    if (s->ideal) return;
    size_t n = (size_t)width * height * 3;
    sn->offset.assign(n, (float)s->blackLevel);
    sn->response.assign(n, 1.0f);
    sn->gauss = GaussTable();
    // Fixed pattern: the same for every frame of this camera.
    uint64_t state = SplitMix(0x5EED);
    for (size_t i = 0; i < n; i++) {
        state = SplitMix(state);
        float a = sn->gauss[state & 0xfff], b = sn->gauss[(state >> 12) & 0xfff];
        sn->offset[i] += (float)s->dsnuDn * a;
        sn->response[i] += (float)s->prnu * b;
    }
}

void SensorSetGain(Sensor *sn, double gain) {
    std::lock_guard<std::mutex> g(sn->lock);
    sn->gain = std::min(sn->s.gainMax, std::max(sn->s.gainMin, gain));
}

void SensorSetAutoGain(Sensor *sn, int on) {
    std::lock_guard<std::mutex> g(sn->lock);
    sn->autoGain = sn->s.gainAutoForced >= 0 ? sn->s.gainAutoForced : on != 0;
}

double SensorGain(Sensor *sn) {
    std::lock_guard<std::mutex> g(sn->lock);
    return sn->gain;
}

int SensorAutoGain(Sensor *sn) {
    std::lock_guard<std::mutex> g(sn->lock);
    return sn->autoGain;
}

static double Seconds(int64_t ns) { return (double)ns * 1e-9; }

double SensorLampMean(const SensorSettings *s, int64_t fromNs, int64_t toNs) {
    if (s->flicker != kFlickerMains) return 1.0;
    // A lamp on rectified mains: |sin|^2 at half the flicker frequency,
    // 1 - cos at the flicker frequency, only part of the light when the
    // phosphor or filament smooths it.
    double w = kTwoPi * s->flickerHz, a = Seconds(fromNs), b = Seconds(toNs);
    if (toNs <= fromNs) return 1.0 - s->flickerDepth * std::cos(w * a);
    return 1.0 - s->flickerDepth * (std::sin(w * b) - std::sin(w * a)) / (w * (b - a));
}

// Seconds a backlight pulsed on at the start of each period was lit from 0 to t.
static double LitUpTo(double t, double period, double on) {
    double whole = std::floor(t / period);
    return whole * on + std::min(t - whole * period, on);
}

double SensorBacklightMean(const SensorSettings *s, int64_t fromNs, int64_t toNs) {
    if (s->flicker != kFlickerPwm || s->flickerDuty >= 1.0) return 1.0;
    double period = 1.0 / s->flickerHz, on = period * s->flickerDuty;
    double a = Seconds(fromNs), b = Seconds(toNs);
    // The backlight's mean over time is the screen's steady brightness.
    if (toNs <= fromNs) return std::fmod(a, period) < on ? 1.0 / s->flickerDuty : 0.0;
    return (LitUpTo(b, period, on) - LitUpTo(a, period, on)) / (s->flickerDuty * (b - a));
}

double SensorFrameFactor(const SensorSettings *s, int64_t frame) {
    if (s->flickerPercent <= 0) return 1.0;
    uint64_t x = SplitMix((uint64_t)frame ^ 0xF11CCE5ULL);
    double u = (double)(x >> 11) / (double)(1ULL << 53) * 2.0 - 1.0;
    return 1.0 + s->flickerPercent / 100.0 * u;
}

// Per value of the scene: the signal's mean (before PRNU) and the temporal
// noise, in DN, for one row's light.
struct RowTable {
    float signal[256], sd[256];
};

static void MakeRowTable(const Sensor *sn, double gain, double ambient, double display,
                         RowTable *t) {
    const SensorSettings &s = sn->s;
    double span = s.contrast * 255.0;
    double gk = gain * sn->k, read2 = s.readNoiseE * s.readNoiseE;
    for (int v = 0; v < 256; v++) {
        double dn = s.ambientDn * ambient + span * display * v / 255.0;  // at gain 1
        t->signal[v] = (float)(gain * dn);
        // Electrons are dn / K; their Poisson variance plus the read noise,
        // back in DN at this gain.
        t->sd[v] = sn->k > 0 ? (float)(gk * std::sqrt(dn / sn->k + read2)) : 0.0f;
    }
}

void SensorApply(Sensor *sn, int64_t frame, const double *rowAmbient, const double *rowDisplay,
                 uint8_t *rgb) {
    if (sn->s.ideal) return;
    double gain;
    {
        std::lock_guard<std::mutex> g(sn->lock);
        gain = sn->gain;
    }
    const size_t rowSamples = (size_t)sn->width * 3;
    const float *gauss = sn->gauss.data();
    uint64_t rng = SplitMix((uint64_t)frame * 0x2545F4914F6CDD1DULL + 1);
    uint64_t bits = 0;
    int left = 0;
    RowTable t;
    double lastA = -1, lastD = -1;
    uint64_t sum = 0;
    for (int r = 0; r < sn->height; r++) {
        // Global shutter and steady light: one table serves every row.
        if (rowAmbient[r] != lastA || rowDisplay[r] != lastD) {
            MakeRowTable(sn, gain, rowAmbient[r], rowDisplay[r], &t);
            lastA = rowAmbient[r];
            lastD = rowDisplay[r];
        }
        uint8_t *p = rgb + r * rowSamples;
        const float *off = sn->offset.data() + r * rowSamples;
        const float *resp = sn->response.data() + r * rowSamples;
        for (size_t i = 0; i < rowSamples; i++) {
            if (left == 0) {
                // xorshift64*: five 12-bit draws a step.
                rng ^= rng >> 12;
                rng ^= rng << 25;
                rng ^= rng >> 27;
                bits = rng * 0x2545F4914F6CDD1DULL;
                left = 5;
            }
            float z = gauss[bits & 0xfff];
            bits >>= 12;
            left--;
            int v = p[i];
            float y = t.signal[v] * resp[i] + off[i] + t.sd[v] * z;
            int q = (int)(y + 0.5f);
            q = q < 0 ? 0 : q > 255 ? 255 : q;
            p[i] = (uint8_t)q;
        }
        // A sparse sample of the frame's mean is all an AGC needs.
        for (size_t i = r % 7; i < rowSamples; i += 7) sum += p[i];
    }

    std::lock_guard<std::mutex> g(sn->lock);
    if (!sn->autoGain || sn->gain != gain) return;  // manual, or set meanwhile
    size_t counted = 0;
    for (int r = 0; r < sn->height; r++) counted += (rowSamples - (size_t)(r % 7) + 6) / 7;
    if (!counted) return;
    double mean = (double)sum / (double)counted;
    const SensorSettings &s = sn->s;
    // Within 3 % of its aim an AGC holds still, or noise would make it hunt.
    if (std::fabs(mean - s.agcTargetDn) < 0.03 * s.agcTargetDn) return;
    double have = std::max(1.0, mean - s.blackLevel), want = std::max(1.0, s.agcTargetDn - s.blackLevel);
    double next = gain * std::pow(want / have, s.agcSpeed);
    sn->gain = std::min(s.gainMax, std::max(s.gainMin, next));
}
