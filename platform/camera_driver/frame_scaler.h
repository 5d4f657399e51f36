// Every camera reaches the program as the camera it expects: 320 x 240 RGB
// frames showing the camera's whole field of view. A backend whose camera
// sends anything else converts the frame to RGB at the camera's size and
// hands it here: the centred 4:3 part of it, area-averaged (a box filter:
// each output pixel the mean of the camera pixels it covers, in fractions at
// its edges) to the program's size. One scaler for every backend, so every
// camera's frames look the same to the capture's checks.
#ifndef LUMICOR_FRAME_SCALER_H
#define LUMICOR_FRAME_SCALER_H

#include <stddef.h>
#include <stdint.h>

// The size every backend publishes, whatever its camera sends.
enum { FRAME_WIDTH = 320, FRAME_HEIGHT = 240 };

// The largest centred 4:3 part of a w x h frame: its left, top, width and
// height. Even offsets and sizes, so a Bayer mosaic keeps its phase.
void FrameCentred43(int w, int h, int *x, int *y, int *cw, int *ch);

struct FrameScaler;

// For frames of srcW x srcH, RGB: their centred 4:3 part to dstW x dstH.
// Null when out of memory or a size is not positive.
FrameScaler *FrameScalerNew(int srcW, int srcH, int dstW, int dstH);
void FrameScalerFree(FrameScaler *s);

// src: srcW x srcH x 3 bytes, top row first; dst: dstW x dstH x 3 bytes.
// Where the part is exactly the output size it is a plain copy.
void FrameScalerRun(FrameScaler *s, const uint8_t *src, uint8_t *dst);

#endif
