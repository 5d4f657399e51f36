// How a GenICam camera is set up so that its frames show its whole field of
// view at little more than the program's 320 x 240: the largest binning (or
// decimation) whose binned sensor still covers 320 x 240 with its centred
// 4:3 part, and that part as the region, on the camera's increments. Pure
// arithmetic on what the camera says it takes; free of Aravis's headers.
#ifndef LUMICOR_ARAVIS_MODE_PLAN_H
#define LUMICOR_ARAVIS_MODE_PLAN_H

// A GenICam integer feature's range: lo..hi on the grid lo + k * inc.
// hi < lo: the camera has no such feature.
struct ArvRange {
    int lo, hi, inc;
};

// Binning values, or decimation values, the camera takes on both axes.
struct ArvFactors {
    ArvRange horizontal, vertical;
};

// The largest factor (the same on both axes, so pixels stay square) that
// both axes take and that leaves the centred 4:3 part of the sensor, divided
// by it, at least want x wantH; 1 when none does or the camera has none.
int ArvPlanFactor(const ArvFactors *f, int sensorW, int sensorH, int wantW, int wantH);

struct ArvRegion {
    int x, y, width, height;
};

// The centred 4:3 part of a (binned) sensor of sensorW x sensorH, its size
// and offsets brought down onto the features' grids and within their
// bounds; with `even`, all four even as well (a Bayer mosaic keeps its
// phase). 0, or -1 when the bounds leave no region.
int ArvPlanRegion(int sensorW, int sensorH, const ArvRange *width, const ArvRange *height,
                  const ArvRange *offsetX, const ArvRange *offsetY, int even, ArvRegion *r);

#endif
