// The two phases of a recording, apart from their timing and messages.
#ifndef LUMICOR_BURST_H
#define LUMICOR_BURST_H

#include <stddef.h>

#include "platform/imaging/imaging.h"

enum { BURST_CYCLES = 30, BURST_FRAMES = 2 * BURST_CYCLES };

// Draws the next pattern half and grabs a frame into its slot of `store`,
// BURST_FRAMES times. Nothing else happens between the grabs.
void CaptureBurst(unsigned char *store, size_t frameSize);

// Turns every frame of `store` over, into FrameImage's planes, and appends
// it to `file`. 1 when every write succeeded; stops at the first failure.
int ExportBurst(ImgFile *file, const unsigned char *store, unsigned char *scratch,
                size_t frameSize);

#endif
