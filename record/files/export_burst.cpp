/*
 * Feeds stored frames one at a time through a flip and a split into planes to an open file.
 */
#include "record/files/export_burst.h"

#include <stddef.h>

#include "record/burst.h"

int ExportBurst(ImgFile *file, const unsigned char *store, unsigned char *scratch, int width,
                int height, ImgImage *planes)
{
    // Widened before multiplying, so a large frame's byte count does not overflow int.
    size_t frameSize = (size_t)width * 3 * (size_t)height;
    for (int k = 0; k < BURST_FRAMES; k++) {
        FlipFrame(store + (size_t)k * frameSize, scratch, width, height);
        ImgConvertPacking(scratch, planes->data, planes->width, planes->height, 3, IMG_BYTE, 1);
        if (ImgFileWriteImageData(file, planes->data) != IMG_ERR_NONE)
            return 0;
    }
    return 1;
}
