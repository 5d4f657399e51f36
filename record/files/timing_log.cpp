/*
 * Writes a burst's timing as text: column names, the rig remark, then a row per frame. Unknown
 * values become "-", so rows keep their column count. Times on the camera's clock are written
 * relative to the capture's start. A failed print ends the writing, and the close still counts
 * towards the result.
 */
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

static const char *SendName(FrameSend s)
{
    switch (s) {
    case SEND_REFERENCE: return "reference";
    case SEND_PROBE: return "probe";
    case SEND_COME_BACK: return "comeback";
    case SEND_LEADS: return "leads";
    case SEND_REFRESHES: return "refreshes";
    case SEND_HELD: return "held";
    case SEND_UNCHECKED: return "unchecked";
    case SEND_ALIKE: return "alike";
    case SEND_NONE: break;
    }
    return "-";
}

// A number where `known`, else "-".
static const char *Or(int known, char *buf, size_t size, long long v)
{
    if (!known)
        return "-";
    snprintf(buf, size, "%lld", v);
    return buf;
}

static int WriteRig(FILE *f, const BurstTiming *timing)
{
    const BurstRig *r = &timing->rig;
    // Separate buffers, since Or returns a pointer into the one it is given and a single fprintf
    // reads them all.
    char period[24], newLead[24], oldLead[24], refreshPeriod[32], refresh[32];
    if (r->refreshes) {
        snprintf(refreshPeriod, sizeof refreshPeriod, "%.3f", r->refreshPeriodUs);
        // With a start of 1000000 and a refresh at 1004200.5, this gives 4200.5.
        snprintf(refresh, sizeof refresh, "%.1f", r->refreshUs - (double)timing->startUs);
    } else {
        strcpy(refreshPeriod, "-");
        strcpy(refresh, "-");
    }
    return fprintf(f, "# rig period_us %s new_lead_us %s old_lead_us %s refresh_period_us %s "
                      "refresh_us %s\n",
                   Or(r->periodUs > 0, period, sizeof period, r->periodUs),
                   Or(r->leads, newLead, sizeof newLead, r->newLeadUs),
                   Or(r->leads, oldLead, sizeof oldLead, r->oldLeadUs), refreshPeriod,
                   refresh) > 0;
}

int WriteTimingLog(const char *path, const BurstTiming *timing)
{
    FILE *f = fopen(path, "w");
    if (!f)
        return 0;
    int ok = fprintf(f, "# frame half sent_us stamp_us skipped lost share check send lead_us "
                        "margin_us\n") > 0;
    ok = ok && WriteRig(f, timing);
    for (int k = 0; k < BURST_FRAMES && ok; k++) {
        const BurstFrame *b = &timing->frames[k];
        char share[16], lead[24], margin[24];
        // JudgeFrame sets share to -1 on an unchecked frame, which is no share to print.
        if (b->check == FRAME_UNCHECKED || b->check == FRAME_EQUAL)
            strcpy(share, "-");
        else
            snprintf(share, sizeof share, "%.3f", b->share);
        // Halves alternate by frame number: frame 5 has half 1. At most one of the last two
        // columns holds a number, as send has one value.
        ok = fprintf(f, "%d %d %lld %lld %d %d %s %s %s %s %s\n", k, k % 2,
                     b->sentUs - timing->startUs, b->stampUs - timing->startUs, b->skipped,
                     b->lost, share, CheckName(b->check), SendName(b->send),
                     Or(b->send == SEND_LEADS, lead, sizeof lead, b->leadUs),
                     Or(b->send == SEND_REFRESHES, margin, sizeof margin, b->marginUs)) > 0;
    }
    // fclose comes first so that it runs even after a failed print; buffered rows may be written
    // out only here, so its failure counts.
    return fclose(f) == 0 && ok;
}
