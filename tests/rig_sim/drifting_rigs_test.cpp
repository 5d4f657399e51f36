// Rigs whose display and camera keep clocks of their own, ten recordings in
// one process on each: the phase between the two moves from one recording
// to the next (at 59.94 Hz against 30 frames/s by a whole refresh every
// 16.7 s), so whatever one recording learnt of the rig is stale by the
// next. By the rig's truth, every recording ends with all 60 frames, each
// checked and passed, none showing anything of the other half but what
// the table allows. Each recording's time and the rig's best are printed
// as multiples of 60 periods: a slow recording is a figure here, not a
// failure (the benchmark holds the times). The same holds where the rig
// reports its display's rate as the program does, a mode's nominal rate
// that the refreshes miss by a few hundred parts in a million.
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

// `row`: the table's row the rig is (which slivers it allows), `name` what
// it is called here.
void ExpectTenRight(const char *row, const char *name, const RigSettings *settings,
                    const RigPictures *pictures) {
    SCOPED_TRACE(name);
    RigRecording r[kRecordings];
    RunRigRecordings(settings, pictures, kRecordings, r);
    PrintRigRow(stdout, name, r, kRecordings);
    fflush(stdout);
    for (int k = 0; k < kRecordings; k++) {
        EXPECT_TRUE(r[k].whole) << name << ", recording " << k + 1;
        EXPECT_EQ(0, r[k].unknown) << name << ", recording " << k + 1;
        EXPECT_EQ(60, r[k].passed) << name << ", recording " << k + 1;
        ExpectPassedRight(row, k + 1, r[k]);
    }
}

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
        ExpectTenRight(name, name, &rows[i].settings, &pictures);
    }
    // A row renamed in the table must not leave its rig out unseen.
    EXPECT_EQ((int)(sizeof kDrifting / sizeof *kDrifting), found);
}

// The rate reported above or below the refreshes' own, and how far the
// program lets a mode's rate stray.
struct ModeRig {
    const char *row;
    double offPpm;
};
const ModeRig kModes[] = {{"59.94 Hz", 300}, {"60.05 Hz", -300}};

TEST(DriftingRigs, OnAModesNominalRateTenRecordingsPassEveryFrameRightByTheTruth) {
    RigPictures pictures;
    ASSERT_TRUE(RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    RigRow rows[64];
    int n = RigTableRows(rows, 64, 320, 240);
    int found = 0;
    for (const ModeRig &m : kModes)
        for (int i = 0; i < n; i++) {
            if (strcmp(rows[i].name, m.row))
                continue;
            found++;
            RigSettings s = rows[i].settings;
            s.display.reportedHz = s.display.refreshHz * (1 + m.offPpm * 1e-6);
            s.display.reportedStrayPpm = 500;
            char name[64];
            snprintf(name, sizeof name, "%s, mode %+.0f ppm", m.row, m.offPpm);
            ExpectTenRight(m.row, name, &s, &pictures);
        }
    EXPECT_EQ((int)(sizeof kModes / sizeof *kModes), found);
}

}  // namespace
