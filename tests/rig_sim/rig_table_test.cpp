// The capture itself on the table of virtual rigs, three recordings in one
// process on each. By the rig's truth, no frame it wrote as passed shows
// anything but its own half, and every recording ends with all 60 frames,
// each checked, but on a camera too slow for a recording's bound, which
// ends with no file; on a webcam every recording leaves the next a
// measured rig. Each recording's time and the rig's best are printed as multiples
// of 60 periods: a slow row is a figure here, not a failure (the benchmark
// prints the same table).
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include "tests/rig_sim/sliver_rigs.h"
#include "tools/rig_sim/rig_pictures.h"
#include "tools/rig_sim/rig_table.h"

namespace {

const int kRecordings = 3;

// Webcams whose every recording must leave the next a measured rig: a
// camera that stamps a frame before its last rows are exposed, where a
// half must go out after the stamp of the frame it is to miss.
const char *const kMeasured[] = {
    "webcam vga, 30 frames/s", "webcam hd, 30 frames/s", "webcam hd, 10 frames/s",
};

TEST(RigTable, NoFrameWrittenAsPassedShowsTheOtherHalfOnAnyRig) {
    RigPictures pictures;
    ASSERT_TRUE(RigPicturesFromPpm(&pictures, LUMICOR_SAMPLES "/telapeq.ppm", 320, 240));
    RigRow rows[64];
    int n = RigTableRows(rows, 64, 320, 240);
    printf("| rig | recordings 1 / 2 / 3, x 60 periods | best, x 60 periods | ratio | |\n");
    for (int i = 0; i < n; i++) {
        const RigSettings &s = rows[i].settings;
        RigRecording r[kRecordings];
        RunRigRecordings(&s, &pictures, kRecordings, r);
        PrintRigRow(stdout, rows[i].name, r, kRecordings);
        fflush(stdout);
        // Sixty frames take sixty periods at least: a camera slower than
        // that for the bound never gets a file.
        bool tooSlow = 60.0 / s.camera.framesPerSecond > 120.0;
        for (int k = 0; k < kRecordings; k++) {
            const char *name = rows[i].name;
            ExpectPassedRight(name, k + 1, r[k]);
            if (Listed(kMeasured, name)) {
                EXPECT_TRUE(r[k].rigKept) << name << ", recording " << k + 1;
            }
            if (tooSlow) {
                EXPECT_FALSE(r[k].whole) << name << ", recording " << k + 1;
            } else {
                EXPECT_TRUE(r[k].whole) << name << ", recording " << k + 1;
                EXPECT_EQ(0, r[k].unknown) << name << ", recording " << k + 1;
                // The halves differ everywhere, so a camera slow enough
                // to be checked is checked.
                EXPECT_EQ(0, r[k].unchecked) << name << ", recording " << k + 1;
            }
        }
    }
}

}  // namespace
