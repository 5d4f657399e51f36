// A camera reading out part of its sensor, binned: which scene pixels each
// frame pixel averages. The scene (what the window shows) is stretched over
// the sensor's view part; every sensor pixel takes the scene pixel it falls
// on, and every frame pixel the mean of the sensor pixels it covers.
#ifndef LUMICOR_SENSOR_RECT_H
#define LUMICOR_SENSOR_RECT_H

#include <stdint.h>

struct SensorRect {
    int x, y, width, height;
};

// scene: sceneW x sceneH, R G B, top row first, filling `view` of the
// sensor. out: outW x outH, R G B, from the sensor pixels of `part`; frame
// pixel i along an axis covers sensor pixels [at + span * i / out, at +
// span * (i + 1) / out), at least one. Sensor pixels outside the view see
// black.
void SensorRectSample(const uint8_t *scene, int sceneW, int sceneH, const SensorRect *view,
                      const SensorRect *part, uint8_t *out, int outW, int outH);

#endif
