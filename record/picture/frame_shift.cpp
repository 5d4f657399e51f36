#include "record/picture/frame_shift.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// A farther offset must explain the frame this much better than a nearer
// one to be taken: where the pictures have no edge to line up, every
// offset fits alike, and the noise must not move the picture for nothing.
static const double kFartherBetter = 0.98;
// The whole-pixel search is refined by halves down to this step: an edge
// of full contrast moves its tiles' means by a twentieth of the contrast
// a pixel, so a five-hundredth of a pixel leaves them off by under half a
// grey level's fiftieth, below a tile mean's noise.
static const double kFinestStepPx = 1.0 / 512;
// A column of the fit whose spread is this small next to the frame's is
// no column at all (two pictures that are each other's negative).
static const double kFlatColumn = 1e-9;

int ShiftedTileMeans(const unsigned char *rgb, int width, int height, ShiftedTiles *s)
{
    int tw = width / TILE_COLS, th = height / TILE_ROWS;
    memset(s, 0, sizeof *s);
    if (tw <= 0 || th <= 0)
        return 1;
    // sum[(y * (width + 1) + x) * 3 + c]: channel c over [0, x) x [0, y).
    size_t stride = (size_t)(width + 1) * 3;
    uint32_t *sum = (uint32_t *)calloc((size_t)(height + 1) * stride, sizeof *sum);
    if (!sum)
        return 0;
    for (int y = 0; y < height; y++) {
        uint32_t run[3] = {0, 0, 0};
        const unsigned char *p = rgb + (size_t)y * width * 3;
        uint32_t *above = sum + (size_t)y * stride, *row = above + stride;
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++) {
                run[c] += p[x * 3 + c];
                row[(x + 1) * 3 + c] = above[(x + 1) * 3 + c] + run[c];
            }
    }
    for (int dy = -SHIFT_KEPT; dy <= SHIFT_KEPT; dy++)
        for (int dx = -SHIFT_KEPT; dx <= SHIFT_KEPT; dx++) {
            FrameTiles *t = &s->at[dy + SHIFT_KEPT][dx + SHIFT_KEPT];
            for (int ty = 0; ty < TILE_ROWS; ty++) {
                int y0 = ty * th + dy, y1 = y0 + th;
                y0 = y0 < 0 ? 0 : y0;
                y1 = y1 > height ? height : y1;
                for (int tx = 0; tx < TILE_COLS; tx++) {
                    int x0 = tx * tw + dx, x1 = x0 + tw;
                    x0 = x0 < 0 ? 0 : x0;
                    x1 = x1 > width ? width : x1;
                    float *v = &t->v[(ty * TILE_COLS + tx) * 3];
                    if (x1 <= x0 || y1 <= y0)
                        continue;
                    float n = (float)((x1 - x0) * (y1 - y0));
                    const uint32_t *a = sum + (size_t)y0 * stride, *b = sum + (size_t)y1 * stride;
                    for (int c = 0; c < 3; c++)
                        v[c] = (float)(b[x1 * 3 + c] - b[x0 * 3 + c] - a[x1 * 3 + c] +
                                       a[x0 * 3 + c]) / n;
                }
            }
        }
    free(sum);
    return 1;
}

static double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

void TilesAtShift(const ShiftedTiles *s, double dx, double dy, FrameTiles *out)
{
    dx = Clamp(dx, -SHIFT_KEPT, SHIFT_KEPT);
    dy = Clamp(dy, -SHIFT_KEPT, SHIFT_KEPT);
    int x0 = (int)floor(dx), y0 = (int)floor(dy);
    x0 = x0 == SHIFT_KEPT ? x0 - 1 : x0;
    y0 = y0 == SHIFT_KEPT ? y0 - 1 : y0;
    double fx = dx - x0, fy = dy - y0;
    const float *a = s->at[y0 + SHIFT_KEPT][x0 + SHIFT_KEPT].v;
    const float *b = s->at[y0 + SHIFT_KEPT][x0 + 1 + SHIFT_KEPT].v;
    const float *c = s->at[y0 + 1 + SHIFT_KEPT][x0 + SHIFT_KEPT].v;
    const float *d = s->at[y0 + 1 + SHIFT_KEPT][x0 + 1 + SHIFT_KEPT].v;
    float wa = (float)((1 - fx) * (1 - fy)), wb = (float)(fx * (1 - fy));
    float wc = (float)((1 - fx) * fy), wd = (float)(fx * fy);
    for (int i = 0; i < TILE_VALUES; i++)
        out->v[i] = wa * a[i] + wb * b[i] + wc * c[i] + wd * d[i];
}

// Removes from r its part along u (both centred), where u is a column of
// its own; u is left unit-length. 0 when u is flat. With `positive`, a part
// against u stays: no camera turns a picture into its negative.
static int Project(double *r, double *u, double scale, int positive)
{
    double uu = 0, ru = 0;
    for (int i = 0; i < TILE_VALUES; i++)
        uu += u[i] * u[i];
    if (uu <= kFlatColumn * scale)
        return 0;
    double inv = 1 / sqrt(uu);
    for (int i = 0; i < TILE_VALUES; i++) {
        u[i] *= inv;
        ru += r[i] * u[i];
    }
    if (positive && ru < 0)
        return 1;
    for (int i = 0; i < TILE_VALUES; i++)
        r[i] -= ru * u[i];
    return 1;
}

// The values kept (out[i] == 0) less their mean; 0 for those left out.
static void Centre(const float *from, const unsigned char *out, double *to)
{
    double mean = 0;
    int n = 0;
    for (int i = 0; i < TILE_VALUES; i++)
        if (!out[i]) {
            mean += from[i];
            n++;
        }
    mean /= n > 0 ? n : 1;
    for (int i = 0; i < TILE_VALUES; i++)
        to[i] = out[i] ? 0 : from[i] - mean;
}

// What is left of f once a * own + b * other + o is taken out over the
// values not left out (least squares, by Gram-Schmidt so that pictures that
// are each other's negative lose a column instead of the fit), into r.
// Alone, own's gain a is never negative: a picture's negative (the other
// half, often) is no picture of it. Returns its root mean square.
static double Leftover(const FrameTiles *f, const FrameTiles *own, const FrameTiles *other,
                       const unsigned char *out, double *r)
{
    double u[TILE_VALUES], w[TILE_VALUES];
    Centre(f->v, out, r);
    Centre(own->v, out, u);
    double scale = 1;
    for (int i = 0; i < TILE_VALUES; i++)
        scale += r[i] * r[i];
    int haveU = Project(r, u, scale, !other);
    if (other) {
        Centre(other->v, out, w);
        if (haveU) {
            double wu = 0;
            for (int i = 0; i < TILE_VALUES; i++)
                wu += w[i] * u[i];
            for (int i = 0; i < TILE_VALUES; i++)
                w[i] -= wu * u[i];
        }
        Project(r, w, scale, 0);
    }
    double left = 0;
    for (int i = 0; i < TILE_VALUES; i++)
        left += r[i] * r[i];
    return sqrt(left / TILE_VALUES);
}

static double LeftoverAt(const FrameTiles *f, const ShiftedTiles *own, const ShiftedTiles *other,
                         const unsigned char *out, double dx, double dy, double *r)
{
    FrameTiles a, b;
    TilesAtShift(own, dx, dy, &a);
    if (other)
        TilesAtShift(other, dx, dy, &b);
    return Leftover(f, &a, other ? &b : NULL, out, r);
}

// Leaves out the largest fiftieth of what is left in r, something small
// moving in the picture: in the fine search it would outweigh the edges.
static void LeaveOutMoving(const double *r, unsigned char *out)
{
    for (int n = 0; n < TILE_VALUES / TILE_MOVING_PART; n++) {
        int worst = -1;
        for (int i = 0; i < TILE_VALUES; i++)
            if (!out[i] && (worst < 0 || fabs(r[i]) > fabs(r[worst])))
                worst = i;
        out[worst] = 1;
    }
}

double BestShift(const FrameTiles *f, const ShiftedTiles *own, const ShiftedTiles *other,
                 double *dx, double *dy)
{
    // Whole pixels, nearest rings first, so that a farther offset has to
    // earn its place.
    int reach = (int)SHIFT_REACH_PX;
    unsigned char out[TILE_VALUES] = {0};
    double r[TILE_VALUES];
    double best = LeftoverAt(f, own, other, out, 0, 0, r), bx = 0, by = 0;
    for (int ring = 1; ring <= reach; ring++)
        for (int y = -ring; y <= ring; y++)
            for (int x = -ring; x <= ring; x++) {
                if (abs(x) != ring && abs(y) != ring)
                    continue;
                if (x * x + y * y > SHIFT_REACH_PX * SHIFT_REACH_PX)
                    continue;
                double left = LeftoverAt(f, own, other, out, x, y, r);
                if (left < best * kFartherBetter) {
                    best = left;
                    bx = x;
                    by = y;
                }
            }
    // A whole pixel off moves every edge's tiles by a twentieth of its
    // contrast, far more than a small moving thing weighs; a fraction of a
    // pixel does not, so the fine search leaves it out.
    LeftoverAt(f, own, other, out, bx, by, r);
    LeaveOutMoving(r, out);
    best = LeftoverAt(f, own, other, out, bx, by, r);
    for (double step = 0.5; step >= kFinestStepPx; step /= 2) {
        double cx = bx, cy = by;
        for (int y = -1; y <= 1; y++)
            for (int x = -1; x <= 1; x++) {
                double px = cx + x * step, py = cy + y * step;
                if ((x == 0 && y == 0) || fabs(px) > SHIFT_REACH_PX || fabs(py) > SHIFT_REACH_PX)
                    continue;
                double left = LeftoverAt(f, own, other, out, px, py, r);
                if (left < best) {
                    best = left;
                    bx = px;
                    by = py;
                }
            }
    }
    *dx = bx;
    *dy = by;
    return best;
}

double ShiftedDistance(const ShiftedTiles *a, const FrameTiles *b, double *dx, double *dy)
{
    BestShift(b, a, NULL, dx, dy);
    FrameTiles at;
    TilesAtShift(a, *dx, *dy, &at);
    return TileDistance(&at, b);
}
