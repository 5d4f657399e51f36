/*
 * Turns three per-thousand rates into a repeatable fate for each frame of a simulated link. The
 * rates are parsed from text, normally the environment, and checked together before a caller gets
 * them. Fate and lateness are then computed from the frame index alone through one hash, with no
 * state kept between calls, so frames can be asked about in any order.
 */
#include "platform/camera_model/link_faults.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int Rate(const char *text, int *out) {
    if (!text || !*text) {
        *out = 0;
        return 0;
    }
    char *end;
    long v = strtol(text, &end, 10);
    // Trailing text such as "5x" leaves *end non-zero; an overflowing number comes back from
    // strtol as LONG_MAX or LONG_MIN and fails the range test.
    if (*end || v < 0 || v > 1000) return -1;
    *out = (int)v;
    return 0;
}

int LinkFaultsParse(const char *lost, const char *damaged, const char *late, LinkFaults *f) {
    // Filled locally so that a failure part-way leaves the caller's *f untouched.
    LinkFaults r;
    if (Rate(lost, &r.lostPerThousand) || Rate(damaged, &r.damagedPerThousand) ||
        Rate(late, &r.latePerThousand) ||
        r.lostPerThousand + r.damagedPerThousand + r.latePerThousand > 1000)
        return -1;
    *f = r;
    return 0;
}

LinkFaults LinkFaultsFromEnv(void) {
    const char *lost = getenv("LUMICOR_SIM_FRAMES_LOST");
    const char *damaged = getenv("LUMICOR_SIM_FRAMES_DAMAGED");
    const char *late = getenv("LUMICOR_SIM_FRAMES_LATE");
    LinkFaults f;
    if (LinkFaultsParse(lost, damaged, late, &f) != 0) {
        fprintf(stderr,
                "LUMICOR_SIM_FRAMES_LOST=\"%s\" LUMICOR_SIM_FRAMES_DAMAGED=\"%s\" "
                "LUMICOR_SIM_FRAMES_LATE=\"%s\": "
                "whole numbers per thousand, together at most 1000\n",
                lost ? lost : "", damaged ? damaged : "", late ? late : "");
        // _exit skips atexit handlers and stdio flushing; stderr is unbuffered, so the message is
        // already out.
        _exit(2);
    }
    return f;
}

// splitmix64's finaliser: neighbouring indices give unrelated draws, so
// losses do not come in runs the rate does not ask for.
static uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

LinkFate LinkFaultsFate(const LinkFaults *f, int64_t frame) {
    if (f->lostPerThousand == 0 && f->damagedPerThousand == 0 && f->latePerThousand == 0)
        return kLinkWhole;
    int draw = (int)(Mix((uint64_t)frame) % 1000);
    // The rates stack as bands over draws 0..999: with 100, 50 and 20, draws 0-99 are lost,
    // 100-149 damaged, 150-169 late, the rest whole.
    if (draw < f->lostPerThousand) return kLinkLost;
    if (draw < f->lostPerThousand + f->damagedPerThousand) return kLinkDamaged;
    if (draw < f->lostPerThousand + f->damagedPerThousand + f->latePerThousand) return kLinkLate;
    return kLinkWhole;
}

int64_t LinkFaultsLateNs(int64_t frame, int64_t periodNs) {
    // A draw of its own: the fate's draw would tie lateness to the rates.
    double u = (double)(Mix((uint64_t)frame ^ 0x5DEECE66Dull) % 1000) / 1000.0;
    // For a 40 ms period, u = 0 gives 22 ms and u = 0.5 gives 30 ms.
    return (int64_t)((0.55 + 0.4 * u) * (double)periodNs);
}
