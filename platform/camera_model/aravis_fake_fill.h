// Aravis's in-process fake camera (the "Fake" interface) looking at the
// program's window: its frames are filled from the camera model, as the sim
// camera's are, instead of its own test ramp. Internal to the driver layer.
#ifndef LUMICOR_ARAVIS_FAKE_FILL_H
#define LUMICOR_ARAVIS_FAKE_FILL_H

#include "platform/camera_driver/aravis/aravis_pixels.h"

#include <arv.h>

#include <stddef.h>

struct ArvFakeFill;

// Starts the model's sensor clock now and makes the fake fill every buffer
// of `bufferBytes` or more from it, in the fake's configured size and layout.
ArvFakeFill *ArvFakeFillStart(ArvFakeCamera *fake, int width, int height, ArvPixels layout,
                              double framesPerSecond, double exposureUs, size_t bufferBytes);

// Gives the fake its own ramp back (waiting for a fill under way) and frees
// the model.
void ArvFakeFillStop(ArvFakeCamera *fake, ArvFakeFill *fill);

#endif
