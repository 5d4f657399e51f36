// A virtual rig's frame as its camera delivers it: each row the blend of
// the pictures in the shares that row truly saw (rig_truth.h), so the
// pixels and the truth cannot disagree; moved by the mount's shake; then
// the camera model's sensor (gain, black level, noise, fixed pattern,
// lamps).
#ifndef LUMICOR_RIG_RENDER_H
#define LUMICOR_RIG_RENDER_H

#include <stdint.h>

#include "platform/camera_model/sensor.h"
#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_truth.h"

// Where frame k's picture stands: up to shakePx off in a random direction,
// a pure function of the seed and k.
void RigShakeOf(const RigSettings *s, int64_t k, double *dx, double *dy);

// Frame k into rgb (width x height x 3). `sensor` is made by SensorInit
// from s->camera.sensor at the frame's size.
void RigRender(const RigSettings *s, const RigScreen *screen, const RigPictures *p,
               Sensor *sensor, int64_t k, uint8_t *rgb);

#endif
