// Camera pixels to 8-bit RGB, through libdc1394's own converters. getRGB and
// the colour tests both go through these, so what is tested is what the
// program gets.
#ifndef LUMICOR_DC1394_CONVERT_H
#define LUMICOR_DC1394_CONVERT_H

#include <dc1394/dc1394.h>

#include <cstdint>

// Converts one w x h frame of the given colour coding (bits: the sample depth
// for 16-bit codings) to R G B bytes, top row first. YUV 4:2:2 is taken in
// UYVY order, as IIDC cameras send it; mono and RAW samples become grey.
// Returns 0 on success; -1 as well for a width off the coding's pixel
// groups (YUV 4:2:2 in pairs, 4:1:1 in fours).
int FrameToRgb8(const uint8_t *src, uint8_t *rgb, uint32_t w, uint32_t h,
                dc1394color_coding_t coding, uint32_t bits);

// A RAW8 Bayer mosaic with the given colour filter, demosaiced at its own
// size (bilinear). Returns 0 on success; -1 for an odd width or height.
int BayerToRgb8(const uint8_t *src, uint8_t *rgb, uint32_t w, uint32_t h,
                dc1394color_filter_t filter);

#endif
