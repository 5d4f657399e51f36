/*
 * Keeps a run of frames oldest first in a fixed array, moving the spare's mark so that one frame
 * at most holds it.
 */
#include "record/late_run.h"

#include <string.h>

void LateRunClear(LateRun *r) { r->n = 0; }

int LateRunInSpare(const LateRun *r)
{
    for (int i = 0; i < r->n; i++)
        if (r->frame[i].picture == LATE_PICTURE_IN_SPARE)
            return i;
    return -1;
}

void LateRunPutInSpare(LateRun *r, int i)
{
    int held = LateRunInSpare(r);
    if (held >= 0 && held != i)
        r->frame[held].picture = LATE_PICTURE_NONE;
    r->frame[i].picture = LATE_PICTURE_IN_SPARE;
}

LateFrame *LateRunAppend(LateRun *r)
{
    if (r->n == LATE_RUN_MOST) {
        memmove(&r->frame[0], &r->frame[1], sizeof r->frame[0] * (LATE_RUN_MOST - 1));
        r->n--;
    }
    LateFrame *f = &r->frame[r->n++];
    // Zero is LATE_PICTURE_NONE, so the new frame claims neither slot nor spare until the caller
    // sets it.
    memset(f, 0, sizeof *f);
    return f;
}
