// Whether the two pattern halves look the same in the window: then no
// camera could tell them apart, every frame is right whatever it shows, and
// a recording has nothing to check and nothing to wait for.
#ifndef LUMICOR_ALIKE_HALVES_H
#define LUMICOR_ALIKE_HALVES_H

#include "pattern/texture_image.h"

// 1 when DrawPattern draws the same window for both halves of `image`, the
// projection being viewWidth x viewHeight units (the frame's size, as
// SetProjection makes it). 0 when they differ there, and also when the
// pattern alone cannot say (sides that are not powers of two make a scaled
// texture): then the camera's pictures decide.
int HalvesLookAlike(const TextureImage *image, int viewWidth, int viewHeight);

#endif
