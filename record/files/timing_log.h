// Per-frame timing of a recording, written beside the video so that any
// recording can be audited: "input-timing.txt", a text file of one header
// comment naming the columns, one remark on the rig, and one line per frame:
//
//   # frame half sent_us stamp_us skipped lost share check send lead_us margin_us
//   # rig period_us 33342 new_lead_us 73670 old_lead_us 47013 refresh_period_us - refresh_us -
//   0 0 12034 52113 1 0 0.998 pass reference - -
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
// the same in the window (nothing to check: not a failure);
// send: how the half was sent (FrameSend: "reference", "probe",
// "comeback", "leads", "refreshes", "held", "unchecked", "alike"); lead_us:
// for "leads", the rig's new-half lead it was aimed with; margin_us: for
// "refreshes", how far inside what frames proved of the refreshes it went
// out; "-" otherwise.
// The rig remark gives the rig as the recording left it for the next: the
// camera's period, the two leads where measured and kept, and the
// display's refresh period and the first refresh at or after the capture's
// start, where known; "-" where not.
#ifndef LUMICOR_TIMING_LOG_H
#define LUMICOR_TIMING_LOG_H

#include "record/burst.h"

// Writes the log to `path` (the caller stages it beside its video). 1 on
// success.
int WriteTimingLog(const char *path, const BurstTiming *timing);

#endif
