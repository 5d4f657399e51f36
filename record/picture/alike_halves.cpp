// The program knows what it draws, so it compares the halves in the
// pattern itself rather than in the camera's pictures: a camera that sees
// no difference may be looking at equal halves or through a lens cap, and
// only the pattern tells which. DrawPattern puts a 512 x 512 source
// rectangle per half on the quad from (0, 0) to (512, 512), one pattern
// pixel per projection unit (pattern.cpp); the window shows the units
// within the frame's width and height. The camera cannot see more of the
// pattern than the window shows, so that part is compared, texel for
// texel. Texels beyond it reach the window only through the linear filter
// at the window's very edges, a fraction of one window row or column (and
// there the texture's border darkens half 0's bottom row however the
// pattern is made): no part of the halves a frame could be judged by.
#include "record/picture/alike_halves.h"

#include <string.h>

#include "pattern/pattern.h"

static int PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

int HalvesLookAlike(const TextureImage *image, int viewWidth, int viewHeight)
{
    // A pattern with no pixels draws nothing: both halves are the cleared
    // window.
    if (image->width == 0 || image->height == 0)
        return 1;
    // Otherwise the texture is the image's own pixels only where its sides
    // are powers of two; the texture coordinates then fall on the image's
    // pixels one to one.
    if (!PowerOfTwo(image->width) || !PowerOfTwo(image->height) || image->bytesPerPixel <= 0)
        return 0;
    int columns = viewWidth < PATTERN_HALF_SIDE ? viewWidth : PATTERN_HALF_SIDE;
    int rows = viewHeight < PATTERN_HALF_SIDE ? viewHeight : PATTERN_HALF_SIDE;
    // Both halves' shown parts must lie within the image: beyond it the
    // texture's clamping draws what the pattern's pixels do not say.
    if (columns > image->width || PATTERN_HALF_SIDE + rows > image->height)
        return 0;
    size_t rowBytes = (size_t)image->width * (size_t)image->bytesPerPixel;
    size_t shownBytes = (size_t)columns * (size_t)image->bytesPerPixel;
    const unsigned char *half0 = image->pixels;   // bottom row first
    const unsigned char *half1 = image->pixels + (size_t)PATTERN_HALF_SIDE * rowBytes;
    for (int r = 0; r < rows; r++)
        if (memcmp(half0 + (size_t)r * rowBytes, half1 + (size_t)r * rowBytes, shownBytes) != 0)
            return 0;
    return 1;
}
