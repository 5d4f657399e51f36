// Judging a frame of the capture: the paced passes judge theirs as they
// come, the capture the ones its references and probes took, and the
// retakes theirs.
#ifndef LUMICOR_FRAME_JUDGE_H
#define LUMICOR_FRAME_JUDGE_H

#include "record/capture_state.h"

// Whether frame k shows only its half, noting its share and verdict in the
// timing, and counting it in offPicture when it did not fit the references
// or stood further off them than a shaky mount moves a picture.
// Always 1 when the halves cannot be told apart (it is unchecked).
int JudgeFrame(Capture *c, int k);

#endif
