// Turning packed RGB pixels into RGBA ones, as the PPM reader needs.
#ifndef LUMICOR_WIDEN_PIXELS_H
#define LUMICOR_WIDEN_PIXELS_H

#include <stddef.h>

// Copies n pixels of 3 bytes from rgb to n pixels of 4 bytes in rgba, each
// with alpha 255. The two buffers must not overlap.
void WidenPixels(unsigned char *rgba, const unsigned char *rgb, size_t n);

#endif
