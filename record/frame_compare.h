// Comparing camera frames (R G B bytes) with each other: how much they
// differ, and how much of one pattern half's picture a frame holds.
#ifndef LUMICOR_FRAME_COMPARE_H
#define LUMICOR_FRAME_COMPARE_H

#include <stddef.h>

// Mean absolute difference per byte, 0 to 255.
double FrameDifference(const unsigned char *a, const unsigned char *b, size_t n);

// Where frame f lies between pictures `from` (0) and `to` (1): the least-
// squares weight w of f = from + w (to - from). A frame exposed partly under
// each gives the share of its exposure spent under `to`.
double FrameBlendWeight(const unsigned char *f, const unsigned char *from,
                        const unsigned char *to, size_t n);

#endif
