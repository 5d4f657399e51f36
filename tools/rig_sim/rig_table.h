// The capture itself (CaptureBurst) run on virtual rigs, a few recordings
// in one process on each, with what each recording wrote held against the
// rig's truth and its time against the rig's best (rig_best.h).
#ifndef LUMICOR_RIG_TABLE_H
#define LUMICOR_RIG_TABLE_H

#include <stdio.h>

#include "tools/rig_sim/rig.h"
#include "tools/rig_sim/rig_pictures.h"

struct RigRow {
    const char *name;
    RigSettings settings;
};

// The table: display rates, camera clock errors, panel delays, scan-out,
// rolling shutter, camera rates, stalls, a compositor, a lossy link, late
// stamps, a shaky mount, a camera too slow for a recording's bound, and
// webcams.
// Returns how many rows (at most `max`).
int RigTableRows(RigRow *rows, int max, int width, int height);

// Bands of a twelfth of the frame's height: the capture's tile rows.
enum { RIG_TILE_BANDS = 12 };

struct RigRecording {
    int whole;          // CaptureBurst returned 1: every slot holds a frame
    int outOfTime;      // the recording's bound ran out
    int rigKept;        // it left the next one a measured rig
    int passed, failed, unchecked;   // the capture's own verdicts on its 60 frames
    int passedWrong;    // passed, yet by the truth not wholly its own half
    int wrong;          // frames of any verdict not wholly their own half
    double worstBandPassed;  // of the passed ones, the most of the other half
                             // in a band (RIG_TILE_BANDS), by the truth
    int unknown;        // frames whose stamp is no frame of the rig
    double periods;     // the recording on the best's span (from its j_0 to the
                        // capture's return), in the camera's nominal periods
    double bestPeriods; // the best's span on the same timeline
    double seconds;     // CaptureBurst's own duration, virtual seconds
    double cpuSeconds;  // the CPU it took (the rig's rendering included)
};

// `count` recordings on one rig, as a user makes them: the camera runs a
// while with the live view up, then each recording, the live view between;
// what one recording keeps (the rig's timing, the halves' pictures) the
// next starts from. The rig is the capture's feed for the while. All zero
// when the pictures are not the frames' size.
void RunRigRecordings(const RigSettings *s, const RigPictures *pictures, int count,
                      RigRecording *out);

// One row of the printed table: the name, then per recording its time, the
// best, both as multiples of 60 periods, and their ratio; then what went
// wrong, if anything, and whether it left no measured rig. A recording that wrote no file has no time.
void PrintRigRow(FILE *f, const char *name, const RigRecording *r, int count);

#endif
