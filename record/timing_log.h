// Per-frame timing of a recording, written beside the video so that any
// recording can be audited: "input-timing.txt", a text file of one header
// comment and one line per frame:
//
//   # frame half sent_us stamp_us skipped
//   0 0 12034 52113 1
//
// frame: the frame's number in input.avi; half: the pattern half it was
// taken under; sent_us: when that half was sent to the screen; stamp_us: the
// camera's timestamp of the frame; both in microseconds of the camera's
// clock since the capture began; skipped: frames the camera delivered
// between the previous recorded frame (for frame 0, the half's sending) and
// this one that were not taken.
#ifndef LUMICOR_TIMING_LOG_H
#define LUMICOR_TIMING_LOG_H

#include "record/burst.h"

// Writes the log to `path` (the caller stages it beside its video). 1 on
// success.
int WriteTimingLog(const char *path, const BurstTiming *timing);

#endif
