// Rigs of the table on which the capture passes, today, frames whose edge
// rows (a few of the top or bottom ones) saw a sliver of the other half: up
// to 6% of it in up to 9 of 240 rows, about 1.3% in the tile row they fall
// in. Its check resolves 1.5% of the other half in a band
// (HALF_BLEND_TOLERANCE) and no less, and its pacing aims that close on
// these rigs. The tests hold them to that promise, by the truth; every
// other rig to the frame's every row.
#ifndef LUMICOR_TESTS_SLIVER_RIGS_H
#define LUMICOR_TESTS_SLIVER_RIGS_H

#include <stddef.h>
#include <string.h>

#include <gtest/gtest.h>

#include "record/picture/half_check.h"
#include "tools/rig_sim/rig_table.h"

const char *const kSlivers[] = {
    "59.94 Hz", "camera +1000 ppm", "camera -1000 ppm", "scan-out a refresh",
    "rolling a period", "webcam vga, 30 frames/s", "webcam hd, 30 frames/s",
    "harsh webcam", "harsh webcam, noisier", "harsh webcam, mains lamps",
};

template <size_t N>
bool Listed(const char *const (&list)[N], const char *name) {
    for (const char *s : list)
        if (!strcmp(s, name)) return true;
    return false;
}

// What the truth allows a recording on the rig `name` to have passed.
inline void ExpectPassedRight(const char *name, int recording, const RigRecording &r) {
    if (Listed(kSlivers, name))
        EXPECT_LE(r.worstBandPassed, HALF_BLEND_TOLERANCE) << name << ", recording " << recording;
    else
        EXPECT_EQ(0, r.passedWrong) << name << ", recording " << recording;
}

#endif
