// A camera frame boiled down to the mean of each channel over a grid of
// tiles. A tile's mean carries a few hundred samples, so a sensor's
// per-pixel noise shrinks by their square root while a band of a frame that
// holds another picture still shows: every comparison of frames during a
// recording is made on tiles.
#ifndef LUMICOR_FRAME_TILES_H
#define LUMICOR_FRAME_TILES_H

enum {
    TILE_COLS = 16,
    TILE_ROWS = 12,
    TILE_VALUES = TILE_COLS * TILE_ROWS * 3   // row by row, then R G B
};

struct FrameTiles {
    float v[TILE_VALUES];
};

// The tiles of an R G B frame, top row first. Pixels beyond the last whole
// tile (when the size does not divide) are left out.
void TileMeans(const unsigned char *rgb, int width, int height, FrameTiles *t);

// The largest fiftieth of a frame's tile values, a few tiles of the 192,
// is taken for something small moving in the picture (the camera's own
// mark, a speck): the distances and the fine shift search leave it out.
enum { TILE_MOVING_PART = 50 };

// The tile row a value belongs to.
static inline int TileRowOf(int i) { return i / (TILE_COLS * 3); }

// How far apart two frames are once a global gain and offset are allowed
// (b ~ g a + o, g within a factor of two): the root mean square of what is left, leaving out the
// largest 2% (something small moving in the picture). In grey levels of
// one tile mean.
double TileDistance(const FrameTiles *a, const FrameTiles *b);

#endif
