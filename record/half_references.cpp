#include "record/half_references.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "record/feed/feed.h"
#include "record/feed/frames.h"
#include "record/feed/halves.h"
#include "record/rig/camera_period.h"

// A half has settled when three frames in a row agree with each other as
// closely as the camera's noise lets any two frames agree, and show the
// half. The second half counts as shown once steady frames differ from the
// first's. The first counts as shown once its frames are steady and
// stamped later than any rig shows a half (the rig's own lead once
// measured). Before the rig is known that costs half a second or three
// periods, so the first half is taken as soon as steady frames differ from
// what the camera
// saw before it was sent; but what the screen showed before, a live view
// of a live view, can change by itself at any time, so that picture is
// only provisional, until the rig's probes have seen the halves come back
// to their pictures.
// Agreement is judged on ratios of tile distances, so no grey level is
// fixed here: the camera's noise is whatever the settled frames show.
static const double kSteady = 1.6;     // distances this close are the same noise
static const double kChanged = 5.0;    // a change stands this far above the noise
static const int kSettleFrames = 3;
// A half settles within this: the frame in flight when it went out, the one
// that saw it arrive, its three, and a frame or two lost on the way; the
// seconds allow for a display's delay and stalls.
static const long long kSettleLeastUs = 1500000;
static const int kSettlePeriods = 8;
// However long the host may stop, a camera whose stamps do not move on is
// given up on after this many bounds of the host's own clock.
static const int kHostBoundTimes = 4;
// A frame taken within this of its stamp was taken as it came.
static const long long kTakenWithinUs = 20000;
// What a display and camera show this long after a half was sent is that
// half, on any rig this program can pace: a frame is stamped up to its
// exposure and readout, about two periods, after it began; once the rig is
// measured, its own lead says it.
static const long long kShownLeastUs = 500000;
static const int kShownPeriods = 3;
// A band's share must be known to this standard error, so that 1.5% of
// the other half stands out; where the camera's noise and the halves'
// contrast do not allow that, one band for the whole frame known to 1%
// still tells a frame of 3.5% of the other half, and is better than none.
static const double kShareError = 0.004;
static const double kCoarseShareError = 0.01;
// Never trust a noise smaller than 8-bit tile means can show.
static const double kNoiseFloor = 0.05;

struct Settling {
    ShiftedTiles *t[kSettleFrames];   // the last frames, newest last
    unsigned char *px[kSettleFrames]; // ... and their pixels, where kept
    long long stamp[kSettleFrames];
    int n;
};

// A frame's tiles as they stand.
static const FrameTiles *Unshifted(const ShiftedTiles *s)
{
    return &s->at[SHIFT_KEPT][SHIFT_KEPT];
}

// The mean of the settled frames where the camera rested: frame j stood
// s_j from its rest, so its windows moved by e - s_j see what windows moved
// by e would have at rest. The offsets the distances found put frame j at
// s_0 + d_j; the rest is where their mean is 0.
static void MeanAtRest(const Settling *s, const double *dx, const double *dy, ShiftedTiles *out)
{
    double mx = 0, my = 0;
    for (int j = 0; j < kSettleFrames; j++) {
        mx += dx[j];
        my += dy[j];
    }
    mx /= kSettleFrames;
    my /= kSettleFrames;
    FrameTiles at;
    for (int ey = -SHIFT_KEPT; ey <= SHIFT_KEPT; ey++)
        for (int ex = -SHIFT_KEPT; ex <= SHIFT_KEPT; ex++) {
            FrameTiles *o = &out->at[ey + SHIFT_KEPT][ex + SHIFT_KEPT];
            memset(o, 0, sizeof *o);
            for (int j = 0; j < kSettleFrames; j++) {
                TilesAtShift(s->t[j], ex - (dx[j] - mx), ey - (dy[j] - my), &at);
                for (int i = 0; i < TILE_VALUES; i++)
                    o->v[i] += at.v[i] / kSettleFrames;
            }
        }
}

// What the settling of both halves works in: the references it fills, the
// frame each grab lands in, room for three frames' shifted tiles (and
// their pixels, where the settled frames are handed on), and every stamp
// seen, for the period.
struct SettleRoom {
    HalfReferences *refs;
    unsigned char *frame;
    ShiftedTiles *ring;
    unsigned char *pixels;   // kSettleFrames frames, or null
    // While the half settled before is still what the frames show, each
    // goes to `shown` as a frame of it (stillHalf, sent at stillSent), once
    // the frame after it looks so too: until one stands further than
    // `stillWithin` from its picture.
    const ShownHalfSink *shown;
    int stillHalf;           // -1: none, or no longer
    long long stillSent;
    double stillWithin;
    unsigned char *held;     // one frame, the last that looked so, or null
    long long heldStamp;     // ... its stamp; -1 while none is held
    long long *stamps;
    int maxStamps;
    int count;
};

// What one half's settling found besides its picture.
struct Settled {
    double noise;         // one tile value's in one frame
    int late;             // its frames came at least `shownUs` after the sending
    long long lastStamp;  // the last of them, which the room's frame holds
    // The settled frames, oldest first, where the room kept their pixels.
    const unsigned char *frames[kSettleFrames];
    long long stamps[kSettleFrames];
};

// A frame taken while the second half settles, before that half reaches
// it, shows the first as its settled frames did: it is handed on as a
// frame of the first (and judged later, as every frame is), once the frame
// after it looks so too. The frame just before the one the new half
// reaches may hold a sliver of it, fainter than the camera's noise (and
// than the check resolves), in the rows its exposure ended last; a frame a
// whole period before holds none, the half being in by then wholly. The
// first frame that does not look so ends that, and the one held with it.
static void HandIfStill(SettleRoom *room, const ShiftedTiles *picture, const FrameTiles *t,
                        long long stamp)
{
    if (room->stillHalf < 0 || !picture || !room->held)
        return;
    double x, y;
    if (ShiftedDistance(picture, t, &x, &y) > room->stillWithin) {
        room->stillHalf = -1;
        return;
    }
    if (room->heldStamp >= 0)
        HandShownHalf(room->shown, room->stillHalf, room->stillSent, room->heldStamp,
                      room->held);
    memcpy(room->held, room->frame, room->refs->frameSize);
    room->heldStamp = stamp;
}

// Reads frames stamped after `sent` until the last three agree, and either
// differ from `differFrom` (when given) or were all stamped at least
// `shownUs` after the sending (when > 0). Frames are compared where their
// pictures line up, so a shaky camera settles too. Their mean becomes half
// h's picture, and its first frames its arrival. 1 when it settled within
// the bound.
static int Settle(SettleRoom *room, int h, long long sent, const ShiftedTiles *differFrom,
                  long long shownUs, Settled *got)
{
    HalfReferences *refs = room->refs;
    unsigned char *frame = room->frame;
    HalfArrival *arrival = &refs->arrival[h];
    Settling s;
    s.n = 0;
    for (int j = 0; j < kSettleFrames; j++) {
        s.t[j] = &room->ring[j];
        s.px[j] = room->pixels ? room->pixels + (size_t)j * refs->frameSize : NULL;
    }
    arrival->n = 0;
    int seen = 0;
    HalfWait wait;
    HalfWaitStart(&wait, sent);
    long long newest = sent;
    while (!HalfWaitOver(&wait, newest)) {
        long long stamp = NextFrame(-1, frame);
        if (stamp < 0) {
            refs->starved = 1;
            return 0;
        }
        if (room->count < room->maxStamps)
            room->stamps[room->count++] = stamp;
        if (stamp <= sent) {
            if (room->stillHalf >= 0) {
                FrameTiles before;
                TileMeans(frame, refs->width, refs->height, &before);
                HandIfStill(room, differFrom, &before, stamp);
            }
            continue;
        }
        newest = stamp;
        HalfWaitSaw(&wait, stamp);
        seen++;
        if (s.n == kSettleFrames) {
            ShiftedTiles *oldest = s.t[0];
            unsigned char *oldestPx = s.px[0];
            memmove(&s.t[0], &s.t[1], sizeof s.t[0] * (kSettleFrames - 1));
            memmove(&s.px[0], &s.px[1], sizeof s.px[0] * (kSettleFrames - 1));
            memmove(&s.stamp[0], &s.stamp[1], sizeof s.stamp[0] * (kSettleFrames - 1));
            s.n--;
            s.t[s.n] = oldest;
            s.px[s.n] = oldestPx;
        }
        if (!ShiftedTileMeans(frame, refs->width, refs->height, s.t[s.n]))
            return 0;
        HandIfStill(room, differFrom, Unshifted(s.t[s.n]), stamp);
        if (arrival->n < HALF_ARRIVAL_FRAMES) {
            arrival->afterUs[arrival->n] = stamp - sent;
            arrival->t[arrival->n++] = *Unshifted(s.t[s.n]);
        }
        if (s.px[s.n])
            memcpy(s.px[s.n], frame, refs->frameSize);
        s.stamp[s.n++] = stamp;
        if (s.n < kSettleFrames)
            continue;
        // d_j: where frame j stands from frame 0.
        double dx[kSettleFrames] = {0}, dy[kSettleFrames] = {0}, x12, y12;
        double d01 = ShiftedDistance(s.t[0], Unshifted(s.t[1]), &dx[1], &dy[1]);
        double d12 = ShiftedDistance(s.t[1], Unshifted(s.t[2]), &x12, &y12);
        double d02 = ShiftedDistance(s.t[0], Unshifted(s.t[2]), &dx[2], &dy[2]);
        double lo = d01 < d12 ? d01 : d12, hi = d01 < d12 ? d12 : d01;
        if (lo < kNoiseFloor)
            lo = kNoiseFloor;
        if (hi > kSteady * lo || d02 > kSteady * hi + kNoiseFloor)
            continue;
        got->late = shownUs > 0 && s.stamp[0] - sent >= shownUs;
        double ux, uy;
        if (!got->late && !(differFrom && ShiftedDistance(differFrom, Unshifted(s.t[0]), &ux, &uy) >=
                                          kChanged * hi))
            continue;
        MeanAtRest(&s, dx, dy, &refs->half[h]);
        arrival->steadyAfterUs = s.stamp[0] - sent;
        got->lastStamp = s.stamp[kSettleFrames - 1];
        for (int j = 0; j < kSettleFrames; j++) {
            got->frames[j] = s.px[j];
            got->stamps[j] = s.stamp[j];
        }
        // A distance is the noise of two frames' difference, sqrt(2) times
        // one frame's.
        got->noise = (d01 + d12) / 2 / M_SQRT2;
        if (got->noise < kNoiseFloor)
            got->noise = kNoiseFloor;
        return 1;
    }
    // The halves were never seen, not seen alike.
    if (FramesTooFewToSettle(seen, newest - sent - wait.away, FeedInUse()->framesPerSecond))
        refs->scarce = 1;
    return 0;
}

void HalfWaitStart(HalfWait *w, long long sent)
{
    w->sent = sent;
    w->bound = AtLeastPeriods(kSettlePeriods, kSettleLeastUs);
    w->away = 0;
}

void HalfWaitSaw(HalfWait *w, long long stamp)
{
    long long waited = CameraNow() - stamp - kTakenWithinUs;
    if (waited > w->away)
        w->away = waited;
}

int HalfWaitOver(const HalfWait *w, long long newest)
{
    return newest - w->sent - w->away >= w->bound ||
           CameraNow() - w->sent - w->away >= kHostBoundTimes * w->bound;
}

long long HalfShownUs(void) { return AtLeastPeriods(kShownPeriods, kShownLeastUs); }

int FramesTooFewToSettle(int seen, long long spanUs, double framesPerSecond)
{
    if (framesPerSecond <= 0)
        return seen < kSettleFrames;
    return seen * 2.0 < framesPerSecond * (double)spanUs / 1e6;
}

// Before the rig is known, the second half's sending is a probe of its own:
// it goes out at the moment that puts its frames halfway, in the camera's
// period, between the leads at which the first half's frames had not yet
// and had settled. The two arrivals together then tell the new-half lead
// to half a period, where two sendings at whatever moment may tell it no
// closer than one, and the rig needs a probe fewer. `stamps` are the
// frames seen so far, `settled` the newest.
static void AimSecondHalf(const long long *stamps, int count, long long settled,
                          long long steadyAfterUs)
{
    long long period = 0, jitter = 0;
    if (!MeasurePeriod(stamps, count, 0, &period, &jitter))
        return;
    long long lead = steadyAfterUs - period / 2;
    if (lead <= 0)
        return;
    long long target = settled;
    while (target - lead < CameraNow() + SEND_AHEAD_US)
        target += period;
    WaitUntil(target - lead, NULL, NULL);
}

// The settling's frames and what the camera saw before, in one block.
enum { kRingFrames = kSettleFrames + 1 };

// Every frame a half settled on showed it, as steadily as the camera
// shows anything: each goes to `shown`, the oldest first, and becomes a
// frame of the recording (judged, as every frame is, once both pictures
// stand). Where their pixels were not kept, the last, which `frame` holds.
static void HandSettled(const ShownHalfSink *shown, int h, long long sent, const Settled *got,
                        const unsigned char *frame)
{
    if (!got->frames[0]) {
        HandShownHalf(shown, h, sent, got->lastStamp, frame);
        return;
    }
    for (int j = 0; j < kSettleFrames; j++)
        HandShownHalf(shown, h, sent, got->stamps[j], got->frames[j]);
}

int TakeHalfReferences(HalfReferences *refs, const RigTiming *rig, int sure, unsigned char *frame,
                       long long *stamps, int maxStamps, const ShownHalfSink *shown)
{
    SettleRoom room = {refs, frame, NULL, NULL, NULL, -1, 0, 0, NULL, -1, stamps, maxStamps, 0};
    Settled got[2];
    memset(got, 0, sizeof got);
    refs->distinct = 0;
    refs->starved = 0;
    refs->scarce = 0;
    refs->provisional = 0;
    refs->cameBack[0].n = refs->cameBack[1].n = 0;
    memset(&refs->bands, 0, sizeof refs->bands);
    long long shownUs = rig->measured ? rig->newLeadUs + rig->jitterUs
                                   : HalfShownUs();
    // Once the rig is known, half 1 comes first: the recording starts with
    // half 0, which is then on screen already.
    int first = rig->measured ? 1 : 0;
    room.ring = (ShiftedTiles *)malloc(sizeof *room.ring * kRingFrames);
    ShiftedTiles *before = room.ring ? &room.ring[kSettleFrames] : NULL;
    if (!room.ring)
        goto done;
    // Without the pixels, only the last frame of each half is handed on.
    if (shown && shown->keep) {
        room.pixels = (unsigned char *)malloc(refs->frameSize * kSettleFrames);
        room.held = (unsigned char *)malloc(refs->frameSize);
    }
    // What the camera sees before the first half goes out, to tell its
    // arrival by: a fresh frame, not one that waited in the queue.
    int quick;
    quick = !rig->measured && !sure;
    if (quick) {
        DropQueuedFrames();
        quick = NextFrame(-1, frame) >= 0;
    }
    if (quick && !ShiftedTileMeans(frame, refs->width, refs->height, before))
        goto done;
    long long sent;
    sent = SendHalf(first);
    if (!Settle(&room, first, sent, quick ? before : NULL, shownUs, &got[0]))
        goto done;
    refs->provisional = !got[0].late;
    HandSettled(shown, first, sent, &got[0], frame);
    if (!rig->measured)
        AimSecondHalf(stamps, room.count, got[0].lastStamp, refs->arrival[first].steadyAfterUs);
    // Two frames of the first half, settled, stand this far apart.
    room.shown = shown;
    room.stillHalf = first;
    room.stillSent = sent;
    room.stillWithin = kSteady * M_SQRT2 * got[0].noise;
    sent = SendHalf(1 - first);
    if (!Settle(&room, 1 - first, sent, &refs->half[first], 0, &got[1]))
        goto done;
    HandSettled(shown, 1 - first, sent, &got[1], frame);
    // A reference is the mean of kSettleFrames frames: its noise is one
    // frame's over their square root.
    double n, refNoise;
    n = got[0].noise > got[1].noise ? got[0].noise : got[1].noise;
    refNoise = n / sqrt((double)kSettleFrames);
    refs->distinct = HalfBandsMake(Unshifted(&refs->half[0]), Unshifted(&refs->half[1]), n,
                                   refNoise, kShareError, &refs->bands) ||
                     HalfBandsMake(Unshifted(&refs->half[0]), Unshifted(&refs->half[1]), n,
                                   refNoise, kCoarseShareError, &refs->bands);
done:
    free(room.ring);
    free(room.pixels);
    free(room.held);
    return room.count;
}
