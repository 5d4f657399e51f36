// A frame of the capture held against the references, its verdict noted
// in the timing.
#include "record/frame_judge.h"

// A frame's picture stands up to 2 pixels each way from where a shaky
// camera rests, and the references' rest is the mean of a few shaken
// frames, itself a pixel or two off: a frame further than this from them
// says the camera moved.
static const double kMovedPx = 4.0;

int JudgeFrame(Capture *c, int k)
{
    BurstFrame *f = &c->timing->frames[k];
    if (!c->refs->distinct) {
        f->share = -1;
        f->check = FRAME_UNCHECKED;
        return 1;
    }
    HalfVerdict v;
    HalfCheck(c->refs, CaptureSlot(c, k), k % 2, &v);
    f->share = v.least;
    f->check = v.only ? FRAME_PASSED : FRAME_FAILED;
    c->offPicture += !v.fits || v.shiftPx > kMovedPx;
    return v.only;
}
