// Image records: planes stored one after another in one block.
#include "platform/imaging/imaging.h"

#include <stdint.h>
#include <stdlib.h>

// Builds and frees image records whose samples sit in a second allocation that the record owns.
// The colour space fixes the number of planes, with 0 marking one that is not supported, and
// creation yields a complete record or null.
static int ColorSpaceDepth(int colorSpace)
{
    return colorSpace == IMG_RGB ? 3 : 0;
}

ImgImage *ImgImageCreate(int width, int height, int colorSpace, int dataType)
{
    int depth = ColorSpaceDepth(colorSpace);
    if (width <= 0 || height <= 0 || depth == 0 || dataType != IMG_BYTE)
        return NULL;
    size_t plane = (size_t)width * (size_t)height;
    // Dividing tests the product without computing it: 640 x 480 gives a plane of 307200 and a
    // size of 921600.
    if (plane > SIZE_MAX / (size_t)depth)
        return NULL;

    ImgImage *image = (ImgImage *)malloc(sizeof *image);
    if (!image)
        return NULL;
    image->width = width;
    image->height = height;
    image->colorSpace = colorSpace;
    image->dataType = dataType;
    image->depth = depth;
    image->planeSize = plane;
    image->size = plane * (size_t)depth;
    // The samples start uninitialised.
    image->data = (unsigned char *)malloc(image->size);
    if (!image->data) {
        free(image);
        return NULL;
    }
    return image;
}

void ImgImageDestroy(ImgImage *image)
{
    if (!image)
        return;
    free(image->data);
    free(image);
}
