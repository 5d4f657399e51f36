// Per-frame timing of a recording, written beside the video so that any
// recording can be audited: "input-timing.txt", a text file of one header
// comment and one line per frame:
//
//   # frame half sent_us stamp_us skipped lost share check
//   0 0 12034 52113 1 0 0.998 pass
//
// frame: the frame's number in input.avi; half: the pattern half it was
// taken under; sent_us: when that half was sent to the screen; stamp_us: the
// camera's timestamp of the frame; both in microseconds of the camera's
// clock since the capture began; skipped: frames the camera delivered
// between the previous recorded frame (for frame 0, the half's sending) and
// this one that were passed over on purpose; lost: frames the camera should
// have delivered meanwhile but lost or damaged on the way; share: the share
// of the frame's exposure spent under its own half, the smallest over the
// frame's bands (3 decimals, a little over 1 where noise puts it there; "-"
// when the camera could not tell the halves apart);
// check: "pass" when every band showed only its half, "fail" when the frame
// never did however often it was taken again, "unchecked" when the camera
// could not tell the halves apart, "equal" when the halves themselves look
// the same in the window (nothing to check: not a failure).
#ifndef LUMICOR_TIMING_LOG_H
#define LUMICOR_TIMING_LOG_H

#include "record/burst.h"

// Writes the log to `path` (the caller stages it beside its video). 1 on
// success.
int WriteTimingLog(const char *path, const BurstTiming *timing);

#endif
