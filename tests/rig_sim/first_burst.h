// One recording on a rig, as a process's first makes it: nothing kept from
// before, a pattern whose halves differ, and what it said on standard output.
#ifndef LUMICOR_TESTS_FIRST_BURST_H
#define LUMICOR_TESTS_FIRST_BURST_H

#include <stddef.h>

#include <string>
#include <vector>

#include "record/burst.h"
#include "record/feed/feed.h"
#include "record/kept.h"
#include "tests/support/capture_stdout.h"

struct FirstBurst {
    int whole;          // what CaptureBurst returned
    BurstResult result;
    std::string said;   // its standard output
    Kept kept;          // what it left for the next recording
};

// Records on `feed` (in use for the while) into `timing`.
inline void RunFirstBurst(const Feed *feed, BurstTiming *timing, FirstBurst *out)
{
    FeedUse(feed);
    KeptForget(&out->kept);
    BurstPattern pattern = {0, 0x5EEDull};
    size_t frameSize = (size_t)feed->width * feed->height * 3;
    std::vector<unsigned char> store(frameSize * BURST_FRAMES);
    StdoutCapture capture;
    out->whole = CaptureBurst(&out->kept, pattern, store.data(), frameSize, timing, &out->result);
    out->said = capture.Finish();
    FeedUse(NULL);
}

#endif
