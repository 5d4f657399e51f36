// How much of each pattern half a frame holds, judged band by band.
//
// The frame's tiles are fitted as f = g A + o + sum_b h_b D 1_b, where A is
// the other half's picture, D the difference from it to this half's, and
// 1_b picks the tiles of band b (a run of tile rows). g and o are one gain
// and offset for the whole frame, so lamp flicker or a gain the camera
// changed on its own moves them and not the shares; the share of band b is
// h_b / g. Where the halves are each other's inverse (a checkerboard and
// its negative), a blend of the two is a loss of contrast, which a gain
// and an offset together can mimic exactly; there the offset is left out
// and the gain alone (about the sensor's zero) absorbs what the camera
// does, which a black level of a few grey levels barely disturbs. Bands
// run across the picture, the way a rolling shutter or a display's
// scan-out spreads a change down a frame, and each is made tall enough for
// its share to be known to a fraction of a percent in the camera's own
// noise.
#ifndef LUMICOR_HALF_FIT_H
#define LUMICOR_HALF_FIT_H

#include "record/picture/frame_tiles.h"

struct HalfBands {
    int count;
    int of[TILE_ROWS];   // tile row -> band
    double noise;        // one tile value's noise in one frame
    double refNoise;     // the same in a reference (averaged frames)
    int offset;          // the fit has an offset of its own
};

struct HalfVerdict {
    double least;   // the smallest share of the half over the bands
    double most;    // the largest
    int only;       // every band shows only this half
    int none;       // no band shows anything of it
    int fits;       // the frame is a mix of the two pictures all over (but for
                    // a small thing moving in it), not only in part
    double shiftPx; // how far the frame's picture stood from the pictures'
};

// Bands for telling `a` from `b` in this noise: as many as the pictures'
// difference allows, each with its share's standard error at most
// `maxError`. 0 when even one band for the whole frame cannot reach it:
// the camera does not tell the pictures apart.
int HalfBandsMake(const FrameTiles *a, const FrameTiles *b, double noise, double refNoise,
                  double maxError, HalfBands *bands);

// Judges frame f against the pictures of this half (own) and the other.
// A frame that is no mix of the two at all (another scene, a hand in
// front) shows neither only nor none; it and one that is such a mix only
// in part (a camera that moved) do not fit. It leaves shiftPx alone.
void HalfJudge(const FrameTiles *f, const FrameTiles *own, const FrameTiles *other,
               const HalfBands *bands, double tolerance, HalfVerdict *v);

#endif
