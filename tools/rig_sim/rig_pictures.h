// The pictures a virtual rig's screen shows, as the camera sees them, each
// frame-sized, R G B, top row first: the two pattern halves and the live
// view the window shows between recordings.
#ifndef LUMICOR_RIG_PICTURES_H
#define LUMICOR_RIG_PICTURES_H

#include <stdint.h>

#include <vector>

#include "tools/rig_sim/rig_truth.h"

struct RigPictures {
    int width, height;
    std::vector<uint8_t> scene[RIG_SCENES];
};

// Two halves with structure in every part of the frame (blocks of random
// grey levels and colours, one set of blocks for each half, finer than
// the capture's tiles), and a flat grey live view. The same for the same
// seed.
void RigPicturesSynthetic(RigPictures *p, int width, int height, uint64_t seed);

// The two halves of a pattern file (a P6 PPM twice as high as wide: half
// 0 its lower square, half 1 the one above, as the window draws them),
// each scaled to the frame as a camera that sees the whole window would;
// the live view flat grey. 0 when the file cannot be read as such.
int RigPicturesFromPpm(RigPictures *p, const char *path, int width, int height);

#endif
