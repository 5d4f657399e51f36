// The frames of a paced pass that came each less than half a period after
// the one before. Stamps are never early, so in such a run every frame but
// the newest was stamped late by a host that was busy for a moment (see
// frame_places.h): each new frame moves the earlier ones of the run back a
// place. A frame keeps its picture in the slot of its place, or, while its
// place has no slot in the pass, in the pass's one spare frame.
#ifndef LUMICOR_LATE_RUN_H
#define LUMICOR_LATE_RUN_H

// Every backend queues at most four finished frames, so a stall hands on at
// most four in a row; the oldest of a longer run has no place to go back to.
enum { LATE_RUN_MOST = 4 };

enum LatePicture {
    LATE_PICTURE_NONE,       // dropped: its place had no slot and the spare went to another
    LATE_PICTURE_IN_SLOT,    // in `slot`
    LATE_PICTURE_IN_SPARE,   // in the spare frame
};

struct LateFrame {
    long long stamp;         // its own stamp
    long long place;         // the time of the grid place it is given now
    LatePicture picture;
    int slot;                // when the picture is in a slot
};

struct LateRun {
    int n;
    LateFrame frame[LATE_RUN_MOST];   // oldest first
};

void LateRunClear(LateRun *r);

// The run's frame whose picture the spare holds, or -1.
int LateRunInSpare(const LateRun *r);

// The spare now holds frame i's picture; whoever's it held is dropped.
void LateRunPutInSpare(LateRun *r, int i);

// A new frame at the end of the run, the oldest dropped when it is full.
// Its fields are the caller's to fill.
LateFrame *LateRunAppend(LateRun *r);

#endif
