// A rig for the capture to run on in virtual time: a camera and a display,
// each on a clock of its own, in front of each other. Every time is on the
// host's clock (the virtual one), in milliseconds here and nanoseconds
// inside; the camera's and the display's clocks are their rates and phases
// against it.
//
// The meaning of every field is the camera model's (camera_model.h,
// window_watcher.h), so that a figure measured on a virtual rig means what
// the same figure means on the real-time sim camera:
//   - camera frame k starts exposing at firstStartMs + k * period (the
//     nominal period with the clock's error, in whole ns) plus its jitter; row r of
//     it starts r * rollingMs / height later and exposes for exposureMs;
//     the frame is delivered when its exposure is over and it is read out:
//     start + exposure + max(readout, rolling);
//   - a half sent at t reaches the screen at the display's first refresh at
//     or after t that a stall does not drop, a compositor's extra refreshes
//     and the panel's delay later; screen row r shows it r * scanoutMs /
//     height after the top one;
//   - the host stamps a frame when it has it, or stampEarlyMs before (a
//     webcam's first packet);
//   - the link: lost frames never reach the host, damaged ones reach it cut
//     short (a grab passes them over), late ones are stamped late
//     (platform/camera_model/link_faults.h).
#ifndef LUMICOR_RIG_H
#define LUMICOR_RIG_H

#include <stdint.h>

#include "platform/camera_model/link_faults.h"
#include "platform/camera_model/sensor.h"

struct RigCamera {
    double framesPerSecond;   // nominal: what the camera says it runs at
    double clockPpm;          // its clock's error: each period is the nominal one times
                              // 1 + clockPpm / 1e6 (+: a camera that runs slow)
    double firstStartMs;      // frame 0 starts exposing here
    double exposureMs;
    double readoutMs;         // end of exposure to delivery, at least the rolling shutter
    double rollingMs;         // the last row starts this long after the first, 0..period
    double jitterMs;          // each frame's start moves by up to +- this (below half a period)
    double stampEarlyMs;      // the host stamps a frame this long before it has it (0..readout):
                              // a webcam stamps its first packet, the rest following its rows
    LinkFaults link;          // frames per thousand lost, damaged, stamped late
    SensorSettings sensor;    // noise, black level, gain; its own rolling and scan-out unused
    double gain;              // the sensor's gain, a factor
};

struct RigDisplay {
    double refreshHz;
    double phaseMs;           // a refresh falls this long after frame 0 starts, and
                              // every 1 / refreshHz before and after
    double panelDelayMs;      // after the refresh
    double scanoutMs;         // the bottom row shows a refresh this long after the top, 0..a refresh
    double stallMs;           // the display drops its refreshes for this long ...
    double stallEveryMs;      // ... once in this long, from phaseMs on (0: never)
    int compositorFrames;     // refreshes of delay a compositor adds (0 or 1)
    double reportedHz;        // the rate the rig reports (a mode's nominal one, which
                              // refreshHz may miss); 0: refreshHz itself ...
    double reportedStrayPpm;  // ... and how far it says the refreshes may stray from it
};

struct RigSettings {
    int width, height;        // the camera's frames, R G B
    RigCamera camera;
    RigDisplay display;
    double shakePx;           // each frame's picture stands up to this far off, at random
    uint64_t seed;            // the jitter, the link's faults, the noise and the shake
};

// The camera model's rig as it stands by default: a 60 Hz display refreshing
// 7.3 ms after the camera's first frame starts, 10 ms panel delay and 14 ms
// scan-out, a camera at `framesPerSecond` with a 10 ms exposure, a 1394
// bus's readout (0.9 of a period at 30 frames/s), 0.3 ms jitter, no
// rolling shutter, a clean link, the default sensor at gain 1 with its
// automatic gain off. Spelled out here rather than read from the
// environment: no LUMICOR_SIM_* variable of the shell reaches a virtual rig.
void RigSettingsInit(RigSettings *s, int width, int height, double framesPerSecond);

#endif
