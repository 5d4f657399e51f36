#include "record/files/timing_log.h"

#include <stdio.h>
#include <string.h>

static const char *CheckName(FrameCheck c)
{
    switch (c) {
    case FRAME_PASSED: return "pass";
    case FRAME_FAILED: return "fail";
    case FRAME_EQUAL: return "equal";
    case FRAME_UNCHECKED: break;
    }
    return "unchecked";
}

int WriteTimingLog(const char *path, const BurstTiming *timing)
{
    FILE *f = fopen(path, "w");
    if (!f)
        return 0;
    int ok = fprintf(f, "# frame half sent_us stamp_us skipped lost share check\n") > 0;
    for (int k = 0; k < BURST_FRAMES && ok; k++) {
        const BurstFrame *b = &timing->frames[k];
        char share[16];
        if (b->check == FRAME_UNCHECKED || b->check == FRAME_EQUAL)
            strcpy(share, "-");
        else
            snprintf(share, sizeof share, "%.3f", b->share);
        ok = fprintf(f, "%d %d %lld %lld %d %d %s %s\n", k, k % 2, b->sentUs - timing->startUs,
                     b->stampUs - timing->startUs, b->skipped, b->lost, share,
                     CheckName(b->check)) > 0;
    }
    return fclose(f) == 0 && ok;
}
