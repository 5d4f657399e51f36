// The two phases of a recording, apart from their timing and messages.
#ifndef LUMICOR_BURST_H
#define LUMICOR_BURST_H

#include <stddef.h>

#include "platform/imaging/imaging.h"

enum { BURST_CYCLES = 30, BURST_FRAMES = 2 * BURST_CYCLES };

struct BurstFrame {
    long long sentUs;    // when its half was sent to the screen
    long long stampUs;   // the camera's timestamp of the frame
    int skipped;         // camera frames passed over just before it
};

struct BurstTiming {
    long long startUs;   // the capture's start, on the camera's clock
    BurstFrame frames[BURST_FRAMES];
};

// Shows the pattern halves in turn and stores for each one a frame that the
// camera exposed wholly while that half was on screen: frame k under half
// k % 2, in its slot of `store`. Returns the number of frames it could not
// get so (0 when all are good); their slots hold the camera's last frame.
// *missing (when given) counts those the camera gave no frame for at all:
// once it stops delivering the burst ends, and every frame not yet taken
// is missing.
int CaptureBurst(unsigned char *store, size_t frameSize, BurstTiming *timing, int *missing);

// Turns every frame of `store` over, into FrameImage's planes, and appends
// it to `file`. 1 when every write succeeded; stops at the first failure.
int ExportBurst(ImgFile *file, const unsigned char *store, unsigned char *scratch,
                size_t frameSize);

#endif
