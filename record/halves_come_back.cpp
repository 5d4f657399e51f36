#include "record/halves_come_back.h"

#include "record/feed/frames.h"
#include "record/feed/halves.h"
#include "record/half_references.h"
#include "record/picture/frame_shift.h"
#include "record/picture/frame_tiles.h"

// Two pictures settled a second or so apart can differ by what the camera
// looks at alone: a camera pointed away from the window, at a scene that
// drifts by itself (a slow pan, a fake camera's moving ramp). Judged
// against them, frames of that scene pass for one half or the other, since
// a frame is matched where it lines up best, in its gain and level. A half
// sent again shows the camera coming back to its picture within a few
// frames; a drifting scene has moved on, nearer the newer picture or
// neither.
static const int kInARow = 3;
// A frame shows the half's picture when its distance to the other half's
// is this many times its distance to the half's own: the settling found
// the halves at least five times the noise apart, a frame of the half
// stands about the noise from its picture.
static const double kNearer = 2.0;
// Never trust a distance smaller than 8-bit tile means can show.
static const double kDistanceFloor = 0.05;

// Whether tiles `t` stand clearly nearer half h's picture than the other's.
static int NearerOwn(const HalfReferences *refs, int half, const FrameTiles *t)
{
    double x, y;
    double own = ShiftedDistance(&refs->half[half], t, &x, &y);
    double other = ShiftedDistance(&refs->half[1 - half], t, &x, &y);
    if (own < kDistanceFloor)
        own = kDistanceFloor;
    return other >= kNearer * own;
}

static int ComesBack(HalfReferences *refs, int half, unsigned char *frame,
                     const ShownHalfSink *shown)
{
    HalfArrival *arrival = &refs->cameBack[half];
    arrival->n = 0;
    long long sent = SendHalf(half);
    HalfWait wait;
    HalfWaitStart(&wait, sent);
    long long showsBy = HalfShownUs();
    int back = 0, elsewhere = 0;
    FrameTiles t;
    for (;;) {
        long long stamp = NextFrame(-1, frame);
        if (stamp < 0)
            return 1;
        if (stamp <= sent)
            continue;
        HalfWaitSaw(&wait, stamp);
        if (HalfWaitOver(&wait, stamp))
            return 0;
        TileMeans(frame, refs->width, refs->height, &t);
        if (arrival->n < HALF_ARRIVAL_FRAMES) {
            arrival->afterUs[arrival->n] = stamp - sent;
            arrival->t[arrival->n++] = t;
        }
        if (NearerOwn(refs, half, &t)) {
            elsewhere = 0;
            if (++back == kInARow) {
                HandShownHalf(shown, half, sent, stamp, frame);
                return 1;
            }
        } else {
            back = 0;
            if (stamp - sent >= showsBy && ++elsewhere == kInARow)
                return 0;
        }
    }
}

int HalvesComeBack(HalfReferences *refs, unsigned char *frame, const ShownHalfSink *shown)
{
    return ComesBack(refs, 0, frame, shown) && ComesBack(refs, 1, frame, shown);
}

int HalvesFollowedInSlots(const HalfReferences *refs, const unsigned char *store,
                          size_t frameSize, const int *fresh, int count)
{
    int run = 0;
    FrameTiles t;
    for (int k = 0; k < count; k++) {
        if (!fresh[k]) {
            run = 0;
            continue;
        }
        TileMeans(store + (size_t)k * frameSize, refs->width, refs->height, &t);
        run = NearerOwn(refs, k % 2, &t) ? run + 1 : 0;
        if (run == 2 * kInARow)
            return 1;
    }
    return 0;
}
