// What the camera delivered during a capture, counted against its frame
// grid: which grid place each stamp fills (see frame_places.h), and so which
// frames were passed over and which the camera lost or damaged.
#ifndef LUMICOR_FRAME_COUNTS_H
#define LUMICOR_FRAME_COUNTS_H

#include "record/capture_state.h"
#include "record/rig/frame_places.h"

// Every stamp logged into c->deliveries so far, sorted, and the grid place
// each fills at this period (none when the period is not known).
void PlaceDeliveries(Capture *c, long long period, FramePlaceList *d);

// Whether the camera delivered the frame of the place at `target`, on time
// or late.
int Delivered(const FramePlaceList *d, long long target);

// Fills each frame's skipped and lost counts in c->timing; returns the
// frames lost or damaged over the whole capture.
int CountSkippedAndLost(Capture *c, const FramePlaceList *d);

#endif
