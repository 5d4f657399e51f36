// Packing conversion between pixel-interleaved and plane-separated samples.
#include "platform/imaging/imaging.h"

#include <stddef.h>

void ImgConvertPacking(const void *src, void *dst, int width, int height,
                       int depth, int dataType, int srcIsPacked)
{
    // Byte samples are the only data type the kit has; anything else is left
    // untouched rather than guessed at.
    if (!src || !dst || width <= 0 || height <= 0 || depth <= 0 || dataType != IMG_BYTE)
        return;

    const unsigned char *in = (const unsigned char *)src;
    unsigned char *out = (unsigned char *)dst;
    size_t count = (size_t)width * (size_t)height;
    size_t step = (size_t)depth;

    // One plane per pass keeps each destination (or source) plane a
    // sequential stream, which is what the cache wants for big frames.
    for (size_t p = 0; p < step; p++) {
        if (srcIsPacked) {
            unsigned char *plane = out + p * count;
            const unsigned char *s = in + p;
            for (size_t i = 0; i < count; i++, s += step)
                plane[i] = *s;
        } else {
            const unsigned char *plane = in + p * count;
            unsigned char *d = out + p;
            for (size_t i = 0; i < count; i++, d += step)
                *d = plane[i];
        }
    }
}
