// Whether the camera comes back to each half's picture when the halves are
// sent again: the proof that the two references differ by the halves and
// not by what the camera looks at drifting on its own.
#ifndef LUMICOR_HALVES_COME_BACK_H
#define LUMICOR_HALVES_COME_BACK_H

#include "record/feed/frames.h"
#include "record/picture/half_check.h"

// Sends half 0 again, then half 1, as the references took them, and reads
// the frames stamped after each. A half comes back once three frames in a
// row show refs' picture of it, clearly nearer it than the other half's;
// it does not once three in a row stamped long enough after the sending
// for any rig to show it do not, or the settling's bound passes on the
// camera's stamps first. 1 when both came back (half 1 is then up, as the
// references left it); 1 as well when the camera gives no frame, which
// says nothing of the pictures and the capture finds out anyway. `frame`
// is scratch space for one frame. The frame that ends each half's run
// showed that half and goes to `shown` as a frame of the recording, to be
// judged with the rest once the pictures stand. The first frames after each
// sending go to refs->cameBack: the rig's probes start from them too.
int HalvesComeBack(HalfReferences *refs, unsigned char *frame, const ShownHalfSink *shown);

// Whether frames of the recording sent after the references settled show
// the camera following the halves from one frame to the next: kInARow of
// each half among consecutive slots (slot k holds a frame of half k % 2,
// `fresh` says which hold one sent after they settled), every one as clearly nearer its
// own half's picture as HalvesComeBack asks. A scene that drifts by itself
// cannot follow the halves at the camera's rate, so this proves what the
// halves sent again and held would, without holding them.
int HalvesFollowedInSlots(const HalfReferences *refs, const unsigned char *store,
                          size_t frameSize, const int *fresh, int count);

#endif
