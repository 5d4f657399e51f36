// Rigs whose display and camera keep clocks of their own, ten recordings in
// one process on each: the phase between the two moves from one recording
// to the next (at 59.94 Hz against 30 frames/s by a whole refresh every
// 16.7 s), so whatever one recording learnt of the rig is stale by the
// next. By the rig's truth, every recording ends with all 60 frames, each
// checked and passed, none showing anything of the other half but what
// the table allows. Each recording's time and the rig's best are printed
// as multiples of 60 periods: a slow recording is a figure here, not a
// failure (the benchmark holds the times).
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include "tests/rig_sim/sliver_rigs.h"
#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_table.h"

namespace {

const int kRecordings = 10;

const char *const kDrifting[] = {
    "59.94 Hz", "camera +1000 ppm", "camera -1000 ppm", "60.05 Hz", "30.075 frames/s (Format 7)",
};

TEST(DriftingRigs, TenRecordingsInOneProcessPassEveryFrameRightByTheTruth) {
    RigPictures pictures;
    ASSERT_TRUE(RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    RigRow rows[64];
    int n = RigTableRows(rows, 64, 320, 240);
    int found = 0;
    printf("| rig | recordings 1 to %d, x 60 periods | best, x 60 periods | ratio | |\n",
           kRecordings);
    for (int i = 0; i < n; i++) {
        const char *name = rows[i].name;
        if (!Listed(kDrifting, name))
            continue;
        found++;
        RigRecording r[kRecordings];
        RunRigRecordings(&rows[i].settings, &pictures, kRecordings, r);
        PrintRigRow(stdout, name, r, kRecordings);
        fflush(stdout);
        for (int k = 0; k < kRecordings; k++) {
            EXPECT_TRUE(r[k].whole) << name << ", recording " << k + 1;
            EXPECT_EQ(0, r[k].unknown) << name << ", recording " << k + 1;
            EXPECT_EQ(60, r[k].passed) << name << ", recording " << k + 1;
            ExpectPassedRight(name, k + 1, r[k]);
        }
    }
    // A row renamed in the table must not leave its rig out unseen.
    EXPECT_EQ((int)(sizeof kDrifting / sizeof *kDrifting), found);
}

}  // namespace
