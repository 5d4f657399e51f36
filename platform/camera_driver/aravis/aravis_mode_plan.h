// How a GenICam camera is set up so that its frames show its whole field of
// view at little more than the program's 320 x 240: the largest binning (or
// decimation) whose binned sensor still covers 320 x 240 with its centred
// 4:3 part, and that part as the region, on the camera's increments. Pure
// arithmetic on what the camera says it takes; free of Aravis's headers.
//
// Everything a camera says is a claim its firmware may get wrong: bounds
// are taken through ArvTrustRange once, where they are read, and the plan
// itself holds for any values at all (64-bit arithmetic, no loop longer
// than the sensor's own size allows).
#ifndef LUMICOR_ARAVIS_MODE_PLAN_H
#define LUMICOR_ARAVIS_MODE_PLAN_H

// A GenICam integer feature's range: lo..hi on the grid lo + k * inc.
// hi < lo: the camera has no such feature.
struct ArvRange {
    int lo, hi, inc;
};

// No sensor, region, offset or factor is larger: GigE Vision and USB3
// Vision carry sizes in 32 bits, but a side this long is already a
// frame of gigabytes.
enum { kArvMostSide = 65535 };

// The range a camera states for a feature (GenICam's 64-bit integers),
// made one that can be true: no value below `least` (0 for offsets, 1 for
// sizes and factors) or above kArvMostSide, an increment of at least 1.
// 0: taken as stated; 1: changed so; -1: no value of it can be true (min
// above max, or none within those limits), and *r is absent.
int ArvTrustRange(long long lo, long long hi, long long inc, int least, ArvRange *r);

// Binning values, or decimation values, the camera takes on both axes.
struct ArvFactors {
    ArvRange horizontal, vertical;
};

// Whether both axes list factor k.
int ArvFactorListed(const ArvFactors *f, int k);

// A camera's frame rate bounds, made ones that can be true
// (camera_claims.h): each end brought within them, and said where it was
// not. 0 when no rate within them is left (the camera is taken to have no
// rate setting).
int ArvTrustRates(double *lo, double *hi);

// The largest factor (the same on both axes, so pixels stay square) that
// both axes take and that leaves the centred 4:3 part of the sensor, divided
// by it, at least want x wantH; 1 when none does or the camera has none.
int ArvPlanFactor(const ArvFactors *f, int sensorW, int sensorH, int wantW, int wantH);

struct ArvRegion {
    int x, y, width, height;
};

// What the pixel format needs of a region: its width a multiple of 2 (YUV
// 4:2:2, whose pixels come in pairs, and Bayer), its height too, and its
// offsets even (Bayer, so the mosaic keeps the phase its name gives).
struct ArvRegionNeeds {
    int evenWidth, evenHeight, evenOffsets;
};

// The region for a sensor of sensorW x sensorH (at binning 1) binned (or
// decimated) by `factor`: the centred 4:3 part of the binned sensor, its
// size brought down onto the features' grids, and its offsets the allowed
// values nearest to centring it, such that the region stays within the
// sensor's centred 4:3 part (which the window fills, seen by the camera):
// no column or row of the room beside it. Where the offsets' grid cannot
// keep it there, the size goes down a step; where the offsets' bounds
// cannot (a camera whose offset stops short), the nearest allowed offset.
// A camera without offset features shows its region from the sensor's
// corner, so there the region is the whole binned sensor, and the scaler
// takes its centred part. 0, or -1 when the bounds leave no region.
int ArvPlanRegion(int sensorW, int sensorH, int factor, const ArvRange *width,
                  const ArvRange *height, const ArvRange *offsetX, const ArvRange *offsetY,
                  ArvRegionNeeds needs, ArvRegion *r);

#endif
