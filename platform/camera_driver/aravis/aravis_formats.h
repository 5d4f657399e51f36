// The GenICam pixel formats the Aravis backend takes, by their PFNC values
// (the GigE Vision and USB3 Vision cameras' PixelFormat), in the order it
// prefers them: RGB needs no conversion; a Bayer 8-bit mosaic keeps the
// colours in a third of the bytes; YUV 4:2:2 keeps them at two bytes a
// pixel; Mono8 keeps only grey; deeper samples carry bits the program
// drops, the colour ones first, then the fewest bytes a pixel. Free of
// Aravis's headers: the values are the standard's.
#ifndef LUMICOR_ARAVIS_FORMATS_H
#define LUMICOR_ARAVIS_FORMATS_H

#include "platform/camera_driver/aravis/aravis_pixels.h"

struct ArvFormat {
    unsigned code;     // the PixelFormat value
    const char *name;  // its GenICam name
    ArvPixels pixels;
};

// Every format taken, most preferred first.
const ArvFormat *ArvFormatsPreferred(int *count);

// The format with this value or name; null when the backend does not take it.
const ArvFormat *ArvFormatOfCode(unsigned code);
const ArvFormat *ArvFormatNamed(const char *name);

// Its place in the order of preference, 0 first; -1 when not taken.
int ArvFormatRank(unsigned code);

#endif
