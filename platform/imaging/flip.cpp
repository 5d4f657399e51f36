// The row flip between a camera's top-down frames and the bottom-up rows
// that glDrawPixels and a bitmap's frames take.
#include <string.h>

#include "platform/imaging/imaging.h"

void FlipFrame(const unsigned char *src, unsigned char *dst, int width, int height)
{
    size_t row = (size_t)width * 3;
    for (int i = 0; i < height; i++)
        memcpy(dst + (size_t)i * row, src + (size_t)(height - 1 - i) * row, row);
}
