#include "record/picture/half_fit.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "record/sort_order.h"

enum { kMaxParams = TILE_ROWS + 2 };

// Refits after leaving out what does not fit, at most.
static const int kRejectPasses = 8;
// The median absolute value of normal noise times this is its standard
// deviation: the residuals' spread, robust to the values that do not fit.
static const double kMadToSigma = 1.4826;
// A residual beyond this many standard deviations is something in the
// picture that neither half explains; noise alone never gets there.
static const double kOutlierSigmas = 6;
// Half the residuals or more beyond this many: the frame is no mix of the
// two pictures at all.
static const double kNoMixSigmas = 4;
// Half a grey level: no residual smaller than this is left out, and no
// spread this small condemns a frame, however quiet the camera.
static const double kResidualFloor = 0.5;
// A frame whose fitted gain against the references lies outside these is
// no picture of the halves (the screen off, something in front): a camera's
// own gain or a lamp moves a picture by a factor of two at most, and the
// fit's gain on low-contrast halves is known far less well than that.
static const double kGainLeast = 0.2, kGainMost = 5;
// A band's share counts as off only beyond this many standard errors:
// noise alone crosses it about once in 4,300 bands (one-sided, normal).
static const double kShareSigmas = 3.5;
// Where a gain and offset on one picture explain this much of the
// difference to the other, the halves are a picture and its negative.
static const double kNegativeExplained = 0.95;
// A frame whose fit had to leave out more than this share of its values
// fits the pictures only in part: more moved than a small thing in the
// picture (the camera itself, or the light on part of it).
static const int kMostLeftOutPart = 10;
// A pivot this small: the fit's matrix is singular.
static const double kSingularPivot = 1e-9;

// The noise of a frame's value less its fitted value: the frame's own and
// the two references' that the fit is made of.
static double FitNoise(const HalfBands *bands)
{
    return sqrt(bands->noise * bands->noise + 2 * bands->refNoise * bands->refNoise);
}

// Inverts the p x p symmetric matrix m in place (Gauss-Jordan with partial
// pivoting). 0 when it is singular.
static int Invert(double *m, int p)
{
    double a[kMaxParams][2 * kMaxParams];
    for (int i = 0; i < p; i++)
        for (int j = 0; j < 2 * p; j++)
            a[i][j] = j < p ? m[i * p + j] : (j - p == i);
    for (int c = 0; c < p; c++) {
        int pivot = c;
        for (int r = c + 1; r < p; r++)
            if (fabs(a[r][c]) > fabs(a[pivot][c]))
                pivot = r;
        if (fabs(a[pivot][c]) < kSingularPivot)
            return 0;
        if (pivot != c)
            for (int j = 0; j < 2 * p; j++) {
                double t = a[c][j];
                a[c][j] = a[pivot][j];
                a[pivot][j] = t;
            }
        double d = a[c][c];
        for (int j = 0; j < 2 * p; j++)
            a[c][j] /= d;
        for (int r = 0; r < p; r++) {
            if (r == c || a[r][c] == 0)
                continue;
            double k = a[r][c];
            for (int j = 0; j < 2 * p; j++)
                a[r][j] -= k * a[c][j];
        }
    }
    for (int i = 0; i < p; i++)
        for (int j = 0; j < p; j++)
            m[i * p + j] = a[i][p + j];
    return 1;
}

// The regressors of tile value i: A, 1, then D in its band's column.
static int Base(const HalfBands *bands) { return bands->offset ? 2 : 1; }

static int Row(const FrameTiles *own, const FrameTiles *other, const HalfBands *bands, int i,
               double *x)
{
    int p = Base(bands) + bands->count;
    memset(x, 0, sizeof(double) * (size_t)p);
    x[0] = other->v[i];
    if (bands->offset)
        x[1] = 1.0;
    x[Base(bands) + bands->of[TileRowOf(i)]] = (double)own->v[i] - other->v[i];
    return p;
}

struct Fit {
    double beta[kMaxParams];
    double inv[kMaxParams * kMaxParams];
    int p;
};

// Least squares over the values not left out; 0 when the problem is singular.
static int Solve(const FrameTiles *f, const FrameTiles *own, const FrameTiles *other,
                 const HalfBands *bands, const unsigned char *out, Fit *fit)
{
    int p = Base(bands) + bands->count;
    double xtx[kMaxParams * kMaxParams] = {0}, xty[kMaxParams] = {0}, x[kMaxParams];
    for (int i = 0; i < TILE_VALUES; i++) {
        if (out && out[i])
            continue;
        Row(own, other, bands, i, x);
        for (int r = 0; r < p; r++) {
            if (x[r] == 0)
                continue;
            xty[r] += x[r] * (f ? f->v[i] : 0);
            for (int c = 0; c < p; c++)
                xtx[r * p + c] += x[r] * x[c];
        }
    }
    if (!Invert(xtx, p))
        return 0;
    fit->p = p;
    memcpy(fit->inv, xtx, sizeof(double) * (size_t)(p * p));
    for (int r = 0; r < p; r++) {
        fit->beta[r] = 0;
        for (int c = 0; c < p; c++)
            fit->beta[r] += xtx[r * p + c] * xty[c];
    }
    return 1;
}

// Each band's share error for a frame at gain 1.
static double WorstError(const FrameTiles *own, const FrameTiles *other, const HalfBands *bands,
                         int *worst)
{
    Fit fit;
    if (!Solve(NULL, own, other, bands, NULL, &fit))
        return HUGE_VAL;
    double e = 0;
    for (int b = 0; b < bands->count; b++) {
        int c = Base(bands) + b;
        double se = FitNoise(bands) * sqrt(fit.inv[c * fit.p + c]);
        if (se > e) {
            e = se;
            *worst = b;
        }
    }
    return e;
}

// Bands for one form of the fit; 0 when not even one band is certain.
static int MakeBands(const FrameTiles *a, const FrameTiles *b, double maxError, HalfBands *bands)
{
    double energy[TILE_ROWS] = {0};
    for (int i = 0; i < TILE_VALUES; i++) {
        double d = (double)b->v[i] - a->v[i];
        energy[TileRowOf(i)] += d * d;
    }
    // Rows top to bottom, a band closing once it holds enough difference
    // for its share to be known to maxError; what is left at the bottom
    // joins the last band.
    double need = FitNoise(bands) / maxError;
    need *= need;
    double have = 0;
    int band = 0;
    for (int r = 0; r < TILE_ROWS; r++) {
        bands->of[r] = band;
        have += energy[r];
        if (have >= need && r + 1 < TILE_ROWS) {
            band++;
            have = 0;
        }
    }
    if (have < need && band > 0)
        for (int r = 0; r < TILE_ROWS; r++)
            if (bands->of[r] == band)
                bands->of[r] = band - 1;
    bands->count = bands->of[TILE_ROWS - 1] + 1;
    // The gain and offset take their share of the pictures' difference:
    // merge the least certain band into a neighbour until all are certain.
    for (;;) {
        int worst = 0;
        double e = WorstError(b, a, bands, &worst);
        if (e <= maxError)
            return 1;
        if (bands->count == 1)
            return 0;
        int into = worst > 0 ? worst - 1 : worst + 1;
        for (int r = 0; r < TILE_ROWS; r++)
            if (bands->of[r] == worst)
                bands->of[r] = into;
        // Renumber 0 .. count - 1 in row order.
        int next = -1, last = -1;
        for (int r = 0; r < TILE_ROWS; r++) {
            if (bands->of[r] != last) {
                last = bands->of[r];
                next++;
            }
            bands->of[r] = next;
        }
        bands->count = next + 1;
    }
}

int HalfBandsMake(const FrameTiles *a, const FrameTiles *b, double noise, double refNoise,
                  double maxError, HalfBands *bands)
{
    memset(bands, 0, sizeof *bands);
    bands->noise = noise;
    bands->refNoise = refNoise;
    // How much of the pictures' difference a gain and offset on one of
    // them explain: nearly all of it for a picture and its negative. (A
    // camera whose gain moved between the two pictures explains some of it
    // too, which is no reason to give the offset up.)
    double sa = 0, sd = 0, saa = 0, sad = 0, sdd = 0, n = TILE_VALUES;
    for (int i = 0; i < TILE_VALUES; i++) {
        double x = a->v[i], d = (double)b->v[i] - a->v[i];
        sa += x;
        sd += d;
        saa += x * x;
        sad += x * d;
        sdd += d * d;
    }
    double vx = saa - sa * sa / n, vd = sdd - sd * sd / n, cxd = sad - sa * sd / n;
    double explained = vx > 0 && vd > 0 ? cxd * cxd / (vx * vd) : 1;
    bands->offset = explained < kNegativeExplained;
    if (bands->offset && MakeBands(a, b, maxError, bands))
        return 1;
    bands->offset = 0;
    return MakeBands(a, b, maxError, bands);
}

void HalfJudge(const FrameTiles *f, const FrameTiles *own, const FrameTiles *other,
               const HalfBands *bands, double tolerance, HalfVerdict *v)
{
    v->least = v->most = 0;
    v->only = v->none = v->fits = 0;
    unsigned char out[TILE_VALUES] = {0};
    Fit fit;
    double noise = FitNoise(bands);
    // Fit, leave out what the fit cannot explain (something small moving
    // in the picture), fit again. A bright speck in a band of a few tiles
    // drags that band's share far enough that every honest tile of it
    // looks off, so only the worst values go at each pass: once the speck
    // is out, the band's own tiles fit again.
    double r[TILE_VALUES], sorted[TILE_VALUES];
    for (int pass = 0;; pass++) {
        if (!Solve(f, own, other, bands, out, &fit))
            return;
        double x[kMaxParams], worst = 0;
        for (int i = 0; i < TILE_VALUES; i++) {
            int p = Row(own, other, bands, i, x);
            double y = 0;
            for (int c = 0; c < p; c++)
                y += x[c] * fit.beta[c];
            r[i] = f->v[i] - y;
            sorted[i] = fabs(r[i]);
            if (!out[i] && sorted[i] > worst)
                worst = sorted[i];
        }
        qsort(sorted, TILE_VALUES, sizeof sorted[0], CompareDoubles);
        double spread = kMadToSigma * sorted[TILE_VALUES / 2];
        double cut = kOutlierSigmas * (spread > noise ? spread : noise) + kResidualFloor;
        if (worst <= cut || pass == kRejectPasses) {
            // Half the values or more far off: this frame is no mix of
            // the two pictures.
            if (spread > kNoMixSigmas * noise + kResidualFloor)
                return;
            break;
        }
        if (worst / 2 > cut)
            cut = worst / 2;
        for (int i = 0; i < TILE_VALUES; i++)
            out[i] |= fabs(r[i]) > cut;
    }
    // f = g A + o + h D: with only this half, h = g.
    double g = fit.beta[0];
    if (g < kGainLeast || g > kGainMost)
        return;
    int leftOut = 0;
    for (int i = 0; i < TILE_VALUES; i++)
        leftOut += out[i];
    v->least = HUGE_VAL;
    v->most = -HUGE_VAL;
    v->only = v->none = 1;
    v->fits = leftOut * kMostLeftOutPart <= TILE_VALUES;
    for (int b = 0; b < bands->count; b++) {
        int c = Base(bands) + b;
        double w = fit.beta[c] / g;
        double se = noise * sqrt(fit.inv[c * fit.p + c]) / g;
        double tol = tolerance > kShareSigmas * se ? tolerance : kShareSigmas * se;
        if (w < v->least)
            v->least = w;
        if (w > v->most)
            v->most = w;
        if (w < 1 - tol)
            v->only = 0;
        if (w > tol)
            v->none = 0;
    }
}
