// A camera whose picture does not stand still: a shaky mount (a desk with a
// fan on it, a tripod on a wooden floor) moves every frame's picture by a
// small random amount, and a camera that was knocked or re-aimed stands off
// where it was for good. Both move what the sensor sees of the scene; the
// sensor's own fixed pattern and noise stay where they are.
//
// Settings (the environment, read here only):
//   LUMICOR_SIM_SHAKE_PX     each frame's picture moves by up to this many
//                            pixels, in a random direction, whole or
//                            fractional (0, the default: it stands still)
//   LUMICOR_SIM_OFFSET_FILE  a file holding "DX DY": the picture stands that
//                            many pixels right and down of where it was,
//                            read again whenever the file changes (a test
//                            moves the camera between recordings with it)
#ifndef LUMICOR_CAMERA_SHAKE_H
#define LUMICOR_CAMERA_SHAKE_H

#include <stdint.h>

#include <mutex>
#include <string>

struct CameraShake {
    double shakePx = 0;
    std::string offsetFile;
    std::mutex lock;            // the offset: read on the rendering threads
    double offsetX = 0, offsetY = 0;
    int64_t offsetStamp = -1;   // the file's modification time when read, ns
};

void CameraShakeInit(CameraShake *s);

// Where frame k's picture stands: the offset plus frame k's own shake, a
// pure function of k for the shake's part.
void CameraShakeOf(CameraShake *s, int64_t k, double *dx, double *dy);

// Moves a width x height R G B picture by (dx, dy) pixels in place: what
// stood at (x, y) now stands at (x + dx, y + dy), fractions shared between
// neighbours as a sensor's pixels share light that falls across them. The
// edges continue the picture's own border.
void CameraShakeMove(uint8_t *rgb, int width, int height, double dx, double dy);

#endif
