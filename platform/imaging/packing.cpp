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

    // RGB frames, the common case, go in one pass with the three planes
    // written side by side; the fixed stride lets the compiler vectorise.
    if (step == 3 && srcIsPacked) {
        unsigned char *r = out, *g = out + count, *b = out + 2 * count;
        for (size_t i = 0; i < count; i++) {
            r[i] = in[3 * i];
            g[i] = in[3 * i + 1];
            b[i] = in[3 * i + 2];
        }
        return;
    }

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
