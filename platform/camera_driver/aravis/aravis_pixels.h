// The pixel layouts a GenICam camera may send that the Aravis backend takes,
// and their conversion to the program's RGB. Aravis hands frames over as the
// camera sent them, so the converting is ours. Free of Aravis's headers:
// the codes here are the backend's own.
#ifndef LUMICOR_ARAVIS_PIXELS_H
#define LUMICOR_ARAVIS_PIXELS_H

#include <stddef.h>

enum ArvPixels {
    ARV_PIXELS_NONE,
    ARV_PIXELS_RGB8,      // R G B, a byte each
    ARV_PIXELS_BGR8,      // B G R
    ARV_PIXELS_BAYER_RG8, // a Bayer mosaic, named by its top-left 2 x 2 cell
    ARV_PIXELS_BAYER_GR8,
    ARV_PIXELS_BAYER_GB8,
    ARV_PIXELS_BAYER_BG8,
    ARV_PIXELS_MONO8
};

// Bytes one frame of this layout takes; 0 for ARV_PIXELS_NONE.
size_t ArvPixelsFrameBytes(ArvPixels layout, int width, int height);

// One frame, top row first, to width * height * 3 bytes of R G B. A Bayer
// frame gives each 2 x 2 cell its own red, blue and the mean of its greens
// (width and height even). 0, or -1 when the layout is none.
int ArvPixelsToRgb(ArvPixels layout, const unsigned char *src, unsigned char *rgb, int width,
                   int height);

// The other way, for a camera that makes its frames from RGB: the in-process
// fake filled from the camera model.
int ArvPixelsFromRgb(ArvPixels layout, const unsigned char *rgb, unsigned char *dst, int width,
                     int height);

#endif
