// A picture that moves a little between frames. A camera on a shaky mount
// (a desk with a fan, a tripod on a wooden floor) sees the screen a pixel
// or two away from where it saw it last, and a tile whose window holds a
// pattern edge then changes its mean as if the other half were showing.
// So every comparison of frames is made where the pictures line up best:
// a picture's tiles are kept for every whole-pixel offset of the tile
// windows (from one integral image, four look-ups a tile), a fractional
// offset is the bilinear blend of the four whole ones around it (exact
// for a picture moved with its light shared between neighbouring pixels,
// as a sensor's pixels share it), and a small search finds the offset.
#ifndef LUMICOR_FRAME_SHIFT_H
#define LUMICOR_FRAME_SHIFT_H

#include "record/picture/frame_tiles.h"

enum {
    // Tile windows are kept for offsets up to this many pixels each way:
    // a search's reach, plus where the frames of a settled picture stood
    // around their mean.
    SHIFT_KEPT = 7,
    SHIFT_SIDE = 2 * SHIFT_KEPT + 1,
};

// A frame moves by up to 2 pixels on a shaky mount, and the picture it is
// compared with is itself a mean of frames that stood up to 2 pixels off
// (their mean a pixel or two from where the camera rests): a search looks
// this far each way.
#define SHIFT_REACH_PX 5.0

// The tiles of one picture for each whole-pixel offset of the windows:
// at[dy + SHIFT_KEPT][dx + SHIFT_KEPT] are the means over the windows moved
// by (dx, dy). A window partly beyond the frame is the part within it.
struct ShiftedTiles {
    FrameTiles at[SHIFT_SIDE][SHIFT_SIDE];
};

// The shifted tiles of an R G B frame. 0 when there was no memory for the
// integral image.
int ShiftedTileMeans(const unsigned char *rgb, int width, int height, ShiftedTiles *s);

// The tiles at a fractional offset, each way within SHIFT_KEPT (beyond it,
// the last kept).
void TilesAtShift(const ShiftedTiles *s, double dx, double dy, FrameTiles *out);

// The offset, within SHIFT_REACH_PX each way of (0, 0), at which `f` is
// best explained as a * own + b * other + o (without `other`: a * own + o),
// to a five-hundredth of a pixel. Returns the root mean square of what is left
// there, in grey levels of one tile mean.
double BestShift(const FrameTiles *f, const ShiftedTiles *own, const ShiftedTiles *other,
                 double *dx, double *dy);

// TileDistance (frame_tiles.h) from `a` where it lines up best with `b`
// (b's tiles as they stand); *dx, *dy receive that offset.
double ShiftedDistance(const ShiftedTiles *a, const FrameTiles *b, double *dx, double *dy);

#endif
