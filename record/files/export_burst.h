// The export phase: the captured frames into the video file.
#ifndef LUMICOR_EXPORT_BURST_H
#define LUMICOR_EXPORT_BURST_H

#include "platform/imaging/imaging.h"

// Turns every frame of `store` (BURST_FRAMES frames of width x height,
// R G B, top row first) over, into the planes of `planes`, and appends it
// to `file`; `scratch` is room for one frame. 1 when every write
// succeeded; stops at the first failure.
int ExportBurst(ImgFile *file, const unsigned char *store, unsigned char *scratch, int width,
                int height, ImgImage *planes);

#endif
