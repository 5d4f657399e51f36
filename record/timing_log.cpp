#include "record/timing_log.h"

#include <stdio.h>
#include <string.h>

int WriteTimingLog(const char *path, const BurstTiming *timing)
{
    FILE *f = fopen(path, "w");
    if (!f)
        return 0;
    int ok = fprintf(f, "# frame half sent_us stamp_us skipped\n") > 0;
    for (int k = 0; k < BURST_FRAMES && ok; k++) {
        const BurstFrame *b = &timing->frames[k];
        ok = fprintf(f, "%d %d %lld %lld %d\n", k, k % 2, b->sentUs - timing->startUs,
                     b->stampUs - timing->startUs, b->skipped) > 0;
    }
    return fclose(f) == 0 && ok;
}
