#include "record/picture/half_check.h"

#include <math.h>

// A frame's tiles as they stand.
static const FrameTiles *Unshifted(const ShiftedTiles *s)
{
    return &s->at[SHIFT_KEPT][SHIFT_KEPT];
}

void HalfCheckTiles(const HalfReferences *refs, const FrameTiles *t, int h, HalfVerdict *v)
{
    v->shiftPx = 0;
    if (!refs->distinct) {
        v->least = v->most = -1;
        v->only = v->none = v->fits = 0;
        return;
    }
    // A camera that stands still passes its frames where the references
    // stand; only a frame that does not is looked for elsewhere.
    HalfJudge(t, Unshifted(&refs->half[h]), Unshifted(&refs->half[1 - h]), &refs->bands,
              HALF_BLEND_TOLERANCE, v);
    if (v->only && v->fits)
        return;
    // Where the frame's picture stands is found against one half's picture
    // at a time, the one it fits better: each picture rests where its own
    // frames did, and where the other's rest stands from it cannot be
    // known (two pictures a little apart blend into one between them,
    // which would pull a search against both there). A frame of one half
    // fits that picture exactly; a blend leans on the other picture's flat
    // parts far more than on its edges, so its share hardly feels that
    // offset.
    double dx, dy, ox, oy;
    if (BestShift(t, &refs->half[1 - h], NULL, &ox, &oy) <
        BestShift(t, &refs->half[h], NULL, &dx, &dy)) {
        dx = ox;
        dy = oy;
    }
    FrameTiles own, other;
    TilesAtShift(&refs->half[h], dx, dy, &own);
    TilesAtShift(&refs->half[1 - h], dx, dy, &other);
    HalfJudge(t, &own, &other, &refs->bands, HALF_BLEND_TOLERANCE, v);
    v->shiftPx = hypot(dx, dy);
}

void HalfCheck(const HalfReferences *refs, const unsigned char *f, int h, HalfVerdict *v)
{
    FrameTiles t;
    TileMeans(f, refs->width, refs->height, &t);
    HalfCheckTiles(refs, &t, h, v);
}
