// Aravis's in-process fake camera (the "Fake" interface) looking at the
// program's window: its frames are filled from the camera model, as the sim
// camera's are, instead of its own test ramp. The fake's sensor (its
// SensorWidth x SensorHeight, 2048 x 2048) sees the window fill its centred
// 4:3 part, and each frame is the part of the sensor its registers select,
// binned as they say, in its pixel format. Internal to the driver layer.
#ifndef LUMICOR_ARAVIS_FAKE_FILL_H
#define LUMICOR_ARAVIS_FAKE_FILL_H

#include <arv.h>

#include <stddef.h>

struct ArvFakeFill;

// Reads the fake's registers (region, binning, pixel format, frame period,
// exposure), starts the model's sensor clock now and makes the fake fill
// every buffer of `bufferBytes` or more from it. Null, leaving the fake its
// own ramp, when its pixel format is not one the fill can make.
ArvFakeFill *ArvFakeFillStart(ArvFakeCamera *fake, size_t bufferBytes);

// Gives the fake its own ramp back (waiting for a fill under way) and frees
// the model.
void ArvFakeFillStop(ArvFakeCamera *fake, ArvFakeFill *fill);

#endif
