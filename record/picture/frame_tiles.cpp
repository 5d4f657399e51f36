#include "record/picture/frame_tiles.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "record/sort_order.h"

void TileMeans(const unsigned char *rgb, int width, int height, FrameTiles *t)
{
    int tw = width / TILE_COLS, th = height / TILE_ROWS;
    memset(t, 0, sizeof *t);
    if (tw <= 0 || th <= 0)
        return;
    unsigned sums[TILE_COLS * 3];
    for (int ty = 0; ty < TILE_ROWS; ty++) {
        memset(sums, 0, sizeof sums);
        for (int y = ty * th; y < (ty + 1) * th; y++) {
            const unsigned char *p = rgb + (size_t)y * width * 3;
            for (int tx = 0; tx < TILE_COLS; tx++) {
                unsigned r = 0, g = 0, b = 0;
                for (int x = 0; x < tw; x++, p += 3) {
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
                sums[tx * 3] += r;
                sums[tx * 3 + 1] += g;
                sums[tx * 3 + 2] += b;
            }
        }
        float n = (float)(tw * th);
        for (int i = 0; i < TILE_COLS * 3; i++)
            t->v[ty * TILE_COLS * 3 + i] = (float)sums[i] / n;
    }
}

// A camera's gain or a lamp moves a picture by a few percent, never by more
// than a factor of two, and never turns it into its negative: a fit that
// needs more is another picture, and its distance says so.
static const double kGainFactorMost = 2.0;

double TileDistance(const FrameTiles *a, const FrameTiles *b)
{
    // Least squares b = g a + o.
    double sa = 0, sb = 0, saa = 0, sab = 0, n = TILE_VALUES;
    for (int i = 0; i < TILE_VALUES; i++) {
        sa += a->v[i];
        sb += b->v[i];
        saa += (double)a->v[i] * a->v[i];
        sab += (double)a->v[i] * b->v[i];
    }
    double den = n * saa - sa * sa;
    double g = den > 1e-9 ? (n * sab - sa * sb) / den : 1.0;
    g = g < 1 / kGainFactorMost ? 1 / kGainFactorMost : g > kGainFactorMost ? kGainFactorMost : g;
    double o = (sb - g * sa) / n;
    double sq[TILE_VALUES];
    for (int i = 0; i < TILE_VALUES; i++) {
        double r = b->v[i] - (g * a->v[i] + o);
        sq[i] = r * r;
    }
    qsort(sq, TILE_VALUES, sizeof sq[0], CompareDoubles);
    int kept = TILE_VALUES - TILE_VALUES / TILE_MOVING_PART;
    double sum = 0;
    for (int i = 0; i < kept; i++)
        sum += sq[i];
    return sqrt(sum / kept);
}
