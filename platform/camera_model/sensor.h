// The sensor's response: what turns the light a row gathered into 8-bit
// values, the way the EMVA 1288 linear model describes a camera:
//
//   y = K * g * (n_e + n_d) + black
//
// n_e: the photo-electrons, Poisson about the mean the light gives (a
// Gaussian of the same variance here), n_d: read noise in electrons, K:
// conversion gain in DN per electron, g: the camera's gain, black: the
// offset, all per sample and quantised to 0..255. Small fixed-pattern noise
// on top: an offset per sample (DSNU) and a response per sample (PRNU).
//
// The light is a screen in a lit room: the screen's black is the room's
// light reflected plus the panel's leakage (ambient), its white falls short
// of full scale (contrast). Lamps may flicker at twice the mains frequency
// and backlights may be pulsed; each row integrates them over its own
// exposure window.
#ifndef LUMICOR_SENSOR_H
#define LUMICOR_SENSOR_H

#include <stdint.h>

#include <mutex>
#include <vector>

enum { kFlickerNone, kFlickerMains, kFlickerPwm };

struct SensorSettings {
    int ideal;              // the ideal sensor: the scene's values pass unchanged
    double noiseDn;         // temporal noise at mid grey and gain 1, DN
    double readNoiseE;      // read noise, electrons
    double blackLevel;      // DN
    double ambientDn;       // the screen's black above the black level, DN at gain 1
    double contrast;        // screen white minus black, a fraction of full scale
    double dsnuDn;          // fixed offset spread between samples, DN
    double prnu;            // fixed response spread between samples, a fraction
    int flicker;            // kFlicker*
    double flickerHz;       // mains: the lamp's (twice the mains'); pwm: the backlight's
    double flickerDepth;    // mains: modulation depth, 1 = a bare rectified sine
    double flickerDuty;     // pwm: on fraction
    double flickerPercent;  // +- this much random brightness change per frame
    double rollingMs;       // the last row starts exposing this long after the first
    double scanoutMs;       // the screen's bottom row shows a refresh this long after its top
    double gainMin, gainMax;
    double agcTargetDn;     // automatic gain aims the frame's mean here
    double agcSpeed;        // and moves this fraction of the way (in log gain) a frame
    int gainAutoForced;     // -1: automatic gain as the camera is told; 0, 1: always off, on
};

// Defaults (a machine-vision camera at minimum gain in front of an office
// monitor), then LUMICOR_SIM_* overrides.
void SensorSettingsInit(SensorSettings *s);
// The same defaults without the environment, for a rig no shell reaches.
void SensorSettingsDefaults(SensorSettings *s);

// The model's settings reader: *value takes the variable `name` when it
// holds a number in [lo, hi], and stays as it is otherwise.
void ModelSettingNumber(const char *name, double *value, double lo, double hi);

struct Sensor {
    SensorSettings s;
    int width = 0, height = 0;
    double k = 0;                  // DN per electron at gain 1; 0: no temporal noise
    std::vector<float> offset;     // per sample: black level plus DSNU
    std::vector<float> response;   // per sample: 1 plus PRNU
    std::vector<float> gauss;      // standard normal quantiles, drawn at random
    std::mutex lock;               // gain and auto gain: set from other threads
    double gain = 1.0;
    int autoGain = 0;
};

void SensorInit(Sensor *sn, const SensorSettings *s, int width, int height);

void SensorSetGain(Sensor *sn, double gain);
void SensorSetAutoGain(Sensor *sn, int on);
double SensorGain(Sensor *sn);
int SensorAutoGain(Sensor *sn);

// The mean light of a lamp or backlight over [fromNs, toNs) against its
// steady level (1); an empty window gives the level at fromNs.
double SensorLampMean(const SensorSettings *s, int64_t fromNs, int64_t toNs);
double SensorBacklightMean(const SensorSettings *s, int64_t fromNs, int64_t toNs);

// The frame's own brightness factor: 1 +- flickerPercent, fixed per frame.
double SensorFrameFactor(const SensorSettings *s, int64_t frame);

// Turns the scene (what the screen showed, 0..255 per sample) into the
// sensor's values in place. rowAmbient and rowDisplay are the light
// factors of each row's exposure; frame seeds the noise. With automatic
// gain on, the frame's mean moves the gain for the next frame.
void SensorApply(Sensor *sn, int64_t frame, const double *rowAmbient, const double *rowDisplay,
                 uint8_t *rgb);

#endif
