// A camera as it really behaves, looking at this process's window.
//
// The sensor free-runs: frame k starts exposing at t0 + k * period (plus a
// small jitter) whatever the program does, integrates light for the
// exposure time, and is delivered a readout time after its exposure ends.
// What it sees is the process's window as a display shows it: a change
// reaches the screen at the display's next refresh plus the panel's delay,
// and a frame whose exposure spans a change is the time-weighted blend of
// what was shown. Every simulated or emulated camera of the driver layer
// (the sim backend, the USB IIDC emulator beneath libdc1394) takes its
// frames from here; the queue of finished frames is the camera's own.
//
// Times are CLOCK_MONOTONIC nanoseconds. Settings come from the backend and
// from the environment (read here only, never by the program):
//   LUMICOR_SIM_EXPOSURE_MS        exposure, overriding the shutter's
//   LUMICOR_SIM_DISPLAY_LATENCY_MS panel delay after the refresh
//   LUMICOR_SIM_JITTER_MS          sensor clock jitter, +- this much
//   LUMICOR_SIM_DISPLAY_HZ         the display's refresh rate (60)
//   LUMICOR_SIM_DISPLAY_PHASE_MS   its refreshes' phase after frame 0 starts
//   LUMICOR_SIM_CAMERA_PPM         the sensor clock's error: + runs slow
// and the sensor's own (sensor.h): noise, black level, contrast, flicker,
// rolling shutter, the screen's scan-out, or LUMICOR_SIM_IDEAL=1 for the
// ideal sensor whose frames are exactly what the screen showed; and where
// the picture stands (camera_shake.h): a shaky mount, a camera moved.
// The camera's clock and the display's are two, as on a real rig: nothing
// locks one to the other, and the phase between them is a setting.
#ifndef LUMICOR_CAMERA_MODEL_H
#define LUMICOR_CAMERA_MODEL_H

#include <stdint.h>

#include "platform/camera_model/sensor.h"
#include "platform/camera_model/window_watcher.h"

struct CameraModelSettings {
    int width, height;        // frame size in pixels
    // The whole sensor, in its own pixels, and the part of it the program's
    // window fills (a camera aimed so that the window fills that part of
    // its view); the rest sees the room around the screen, as dark as the
    // screen's black. CameraModelSettingsInit makes the sensor the frame and
    // the window all of it.
    int sensorWidth, sensorHeight;
    int viewX, viewY, viewWidth, viewHeight;
    double periodMs;          // nominal frame period, from the frame rate
    // The sensor clock's error in parts per million: each real period is
    // periodMs * (1 + clockPpm / 1e6), so a positive error is a camera that
    // runs slow (+1000 at 30 frames/s: 29.97), a negative one a fast one.
    double clockPpm;
    double exposureMs;        // light integration per frame
    double readoutMs;         // end of exposure to delivery
    double refreshHz;         // the display's refresh rate
    double displayPhaseMs;    // a refresh falls this long after frame 0 starts
    double displayLatencyMs;  // panel delay after the refresh
    double displayStallMs;    // the display drops its refreshes for this long ...
    double displayStallEveryMs;  // ... once in this long (0: never)
    double jitterMs;          // each frame's start moves by up to +- this
    int mark;                 // draw the moving 8 x 8 mark into every frame
    SensorSettings sensor;    // the response to light, rolling shutter, scan-out
};

// Shutter register value to exposure: 20 us a step, so 500 gives 10 ms; never
// longer than the frame period allows.
double CameraModelExposureFromShutter(unsigned shutter, double periodMs);

// Defaults for a camera of this size and rate with this shutter value, then
// the environment's overrides. Readout defaults to what a 1394 bus at S400
// needs for the frame (125 us per packet, one packet per line of YUV 4:2:2).
void CameraModelSettingsInit(CameraModelSettings *s, int width, int height,
                             double framesPerSecond, unsigned shutter);

// The sensor's real frame period, ns: the nominal one with the clock's error.
int64_t CameraModelSensorPeriodNs(const CameraModelSettings *s);

// The display of these settings for a camera whose frame 0 starts exposing
// at t0Ns (before jitter): refreshes every 1 / refreshHz from t0Ns +
// displayPhaseMs on (and before it), each change shown after the panel's delay.
DisplayTiming CameraModelDisplayTiming(const CameraModelSettings *s, int64_t t0Ns);

struct CameraModel;

// Starts the sensor clock now and starts watching the process's window (the
// first viewable top-level window of this process on $DISPLAY, found through
// the X-Resource extension; black until there is one). Never fails for want
// of a display: it then sees black.
CameraModel *CameraModelNew(const CameraModelSettings *s);
void CameraModelFree(CameraModel *m);

const CameraModelSettings *CameraModelGetSettings(const CameraModel *m);

// When frame k is delivered (exposure end plus readout), monotonic ns.
// Increasing in k; a pure function of k.
int64_t CameraModelDeliveryNs(const CameraModel *m, int64_t k);

// The first frame delivered at or after monoNs.
int64_t CameraModelFrameAt(const CameraModel *m, int64_t monoNs);

// Frame k as the sensor saw it: width x height x 3 bytes, R G B, top row
// first. Call it at or after the frame's delivery time, so that everything
// shown during its exposure is known. Thread-safe. The frame is the whole
// sensor, scaled to width x height where the two differ.
void CameraModelRender(CameraModel *m, int64_t k, uint8_t *rgb);

// Frame k as a camera reading out part of its sensor, binned: the sensor
// pixels [x, x + w) x [y, y + h) into the model's width x height, each
// frame pixel the mean of the sensor pixels it covers (a binning of w /
// width by h / height). Only that part is rendered, so a large sensor costs
// no more than the frame it delivers. Sensor pixels beyond the sensor's
// edge are black. Call it from one thread.
void CameraModelRenderRect(CameraModel *m, int64_t k, int x, int y, int w, int h, uint8_t *rgb);

// The camera's gain as a factor (the sensor's range, 1..4 by default), and
// automatic gain: when on, each frame's mean moves the gain for the next
// one toward the AGC's aim. A camera powers up with it off; backends switch
// it on as their camera's registers say. Switching it off keeps the gain it
// has. Thread-safe: frames render on another thread.
void CameraModelSetGain(CameraModel *m, double factor);
void CameraModelSetAutoGain(CameraModel *m, int on);
double CameraModelGain(CameraModel *m);
int CameraModelAutoGain(CameraModel *m);

// What the window shows now (no exposure, no delay): for a camera asked to
// deliver frames as fast as it is asked for.
void CameraModelRenderNow(CameraModel *m, uint8_t *rgb);

// Monotonic ns now, and the same instant as gettimeofday microseconds (the
// clock libdc1394 stamps frames with).
int64_t CameraModelNowNs(void);
int64_t CameraModelRealtimeUs(int64_t monoNs);

// RGB to UYVY (YUV 4:2:2 as IIDC cameras send it), width even.
void CameraModelRgbToUyvy(const uint8_t *rgb, uint8_t *uyvy, int width, int height);

#endif
