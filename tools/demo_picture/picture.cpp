/*
 * Fills, copies and cuts pictures held as packed RGB rows, where pixel (x, y) starts at byte (y *
 * width + x) * 3. FillRect and Blit clip to the destination, so a caller may place things partly
 * outside it, while Rows relies on its caller for a valid range.
 */
#include "tools/demo_picture/picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

Picture MakePicture(int width, int height, Rgb fill)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize((size_t)width * height * 3);
    FillRect(p, 0, 0, width, height, fill);
    return p;
}

void FillRect(Picture &dst, int x, int y, int w, int h, Rgb c)
{
    // With x = -2 and w = 5 the right edge is 3, so columns 0 to 2 are filled.
    int x1 = std::min(dst.width, x + w), y1 = std::min(dst.height, y + h);
    for (int row = std::max(0, y); row < y1; row++)
        for (int col = std::max(0, x); col < x1; col++) {
            uint8_t *p = &dst.rgb[((size_t)row * dst.width + col) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
}

void Blit(Picture &dst, const Picture &src, int x, int y, int step)
{
    // The source moves by step and the target by one: 5 rows at step 2 give rows 0, 2 and 4. A
    // step of 0 would never end.
    for (int sy = 0, dy = y; sy < src.height; sy += step, dy++) {
        if (dy < 0 || dy >= dst.height)
            continue;
        for (int sx = 0, dx = x; sx < src.width; sx += step, dx++) {
            if (dx < 0 || dx >= dst.width)
                continue;
            memcpy(&dst.rgb[((size_t)dy * dst.width + dx) * 3],
                   &src.rgb[((size_t)sy * src.width + sx) * 3], 3);
        }
    }
}

Picture Rows(const Picture &src, int first_row, int rows)
{
    Picture p;
    p.width = src.width;
    p.height = rows;
    size_t row_bytes = (size_t)src.width * 3;
    p.rgb.assign(src.rgb.begin() + (std::ptrdiff_t)(first_row * row_bytes),
                 src.rgb.begin() + (std::ptrdiff_t)((first_row + rows) * row_bytes));
    return p;
}
