// The capture phase. A frame grabbed right after a half is drawn was, on a
// real camera, exposed before that half reached the screen: the camera
// free-runs, delivers each frame a readout after its exposure, and queues
// finished frames; the display shows a swap at its next refresh plus its
// panel's delay. So each half is sent at a measured lead before a chosen
// frame of the camera's clock, the next half only once that frame's
// exposure is safely over, and every frame is checked against the camera's
// settled picture of its half. A frame that fails, or that the camera lost
// or damaged on the way, is taken again: in further paced passes over just
// those, then with its half held on screen. Flipping, plane conversion and
// file writing all wait for the export phase.
#include "record/burst.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/live_view.h"
#include "camera/camera.h"
#include "camera/camera_health.h"
#include "pattern/pattern.h"
#include "record/camera_frames.h"
#include "record/frame_places.h"
#include "record/half_references.h"
#include "record/rig_measure.h"
#include "record/rig_timing.h"

// Halves the camera cannot tell apart are given this long to show.
static const long long kBlindDelayUs = 200000;
static const long long kHalfBoundUs = 2000000;   // retaking one half's frame
static const int kPacedPasses = 8;
static const int kStampsKept = 256;
static const int kSeenKept = 4096;
enum { kRunMost = 4 };

struct Burst {
    unsigned char *store;
    size_t frameSize;
    BurstTiming *timing;
    const HalfReferences *refs;
    long long target[BURST_FRAMES];  // the stamp each half's frame should bear
    int have[BURST_FRAMES];          // the slot holds a frame taken for it
    int ok[BURST_FRAMES];            // ... that showed only its half
    int came[BURST_FRAMES];          // aimed at in this pass, and come
    unsigned char *scratch;          // one frame
    int pass[BURST_FRAMES];          // the slots of the paced pass under way
    int passSlots;                   // how many
    int aimed;                       // of those, how many have their target
    int missing;                     // aimed at and not yet come
    int untilAll;                    // the last wait ends once none is missing
    long long grid;                  // a stamp the camera really delivered
    long long stray;                 // how far the last frame strayed off it, when far
    long long lastSent;              // when the half on screen went out, or -1
    // The frames of the pass that came each less than half a period after
    // the one before: the place each was given, its stamp, and the slot
    // holding its picture (-1: the spare, or none).
    long long lastStamp;             // the pass's newest frame, or -1
    int runLen;
    long long runAt[kRunMost];
    long long runStamp[kRunMost];
    int runSlot[kRunMost];
    int runSpare;                    // whose picture the spare holds, or -1
    unsigned char *spare;            // one frame
};

static unsigned char *Slot(Burst *b, int k) { return b->store + (size_t)k * b->frameSize; }

// Whether frame k shows only its half, noting its share in the timing.
static int Judge(Burst *b, int k)
{
    BurstFrame *f = &b->timing->frames[k];
    if (!b->refs->distinct) {
        f->share = -1;
        f->check = FRAME_UNCHECKED;
        return 1;
    }
    HalfVerdict v;
    HalfCheck(b->refs, Slot(b, k), k % 2, &v);
    f->share = v.least;
    f->check = v.only ? FRAME_PASSED : FRAME_FAILED;
    return v.only;
}

// The aimed slot, not yet come, whose frame is due at time t, or -1.
static int AimedAt(const Burst *b, long long t)
{
    for (int j = 0; j < b->aimed; j++) {
        int k = b->pass[j];
        if (!b->came[k] && llabs(t - b->target[k]) < Rig.periodUs / 2)
            return k;
    }
    return -1;
}

// The time on the grid nearest to t.
static long long OnGrid(const Burst *b, long long t)
{
    long long period = Rig.periodUs;
    return b->grid + llround((double)(t - b->grid) / (double)period) * period;
}

// The grid follows the camera's clock through the frames kept; a stamp
// far off it moves it only when the frame after strays the same way, so
// that one late stamp does not shift every later target.
static void FollowClock(Burst *b, long long stamp)
{
    long long period = Rig.periodUs;
    long long off = stamp - OnGrid(b, stamp);
    if (llabs(off) < period / 4 || (b->stray != 0 && llabs(off - b->stray) < period / 8)) {
        b->grid = stamp;
        b->stray = 0;
    } else {
        b->stray = off;
    }
}

static void Keep(Burst *b, int k, long long stamp)
{
    b->came[k] = b->have[k] = 1;
    b->timing->frames[k].stampUs = stamp;
    b->missing--;
}

static void Unkeep(Burst *b, int k)
{
    b->came[k] = 0;
    b->missing++;
}

// Keeps a frame that falls on the grid place of a slot already aimed at.
// A frame that follows the one before by less than half a period shows
// that one (and any before it that came as closely) was stamped late (see
// frame_places.h): they move a place back, into the slots of their own
// places, the oldest first so that none is overwritten before it moved.
static int KeepTargeted(long long stamp, void *context)
{
    Burst *b = (Burst *)context;
    long long period = Rig.periodUs;
    int close = b->lastStamp >= 0 && stamp - b->lastStamp < period / 2;
    b->lastStamp = stamp;
    if (!close) {
        b->runLen = 0;
        b->runSpare = -1;
    }
    for (int i = 0; i < b->runLen; i++) {
        int from = b->runSlot[i];
        const unsigned char *picture =
            from >= 0 ? Slot(b, from) : b->runSpare == i ? b->spare : NULL;
        if (from >= 0)
            Unkeep(b, from);
        b->runAt[i] -= period;
        int k = picture ? AimedAt(b, b->runAt[i]) : -1;
        if (k >= 0) {
            memcpy(Slot(b, k), picture, b->frameSize);
            Keep(b, k, b->runStamp[i]);
            if (b->runSpare == i)
                b->runSpare = -1;
        } else if (from >= 0) {
            // Its place has no slot this pass: the spare keeps it while
            // the run may move it on.
            memcpy(b->spare, picture, b->frameSize);
            b->runSpare = i;
        }
        b->runSlot[i] = k;
    }
    if (b->runLen == kRunMost) {
        memmove(b->runAt, b->runAt + 1, sizeof b->runAt[0] * (kRunMost - 1));
        memmove(b->runStamp, b->runStamp + 1, sizeof b->runStamp[0] * (kRunMost - 1));
        memmove(b->runSlot, b->runSlot + 1, sizeof b->runSlot[0] * (kRunMost - 1));
        if (b->runSpare >= 0)
            b->runSpare--;
        b->runLen--;
    }
    int n = b->runLen++;
    int k = AimedAt(b, stamp);
    b->runStamp[n] = stamp;
    b->runSlot[n] = k;
    if (k >= 0) {
        Camera.getRGB(Slot(b, k));
        Keep(b, k, stamp);
        b->runAt[n] = b->target[k];
    } else {
        Camera.getRGB(b->spare);
        b->runSpare = n;
        b->runAt[n] = OnGrid(b, stamp);
    }
    FollowClock(b, stamp);
    return b->untilAll && b->missing == 0;
}

// The slots in b->pass paced to the camera's clock, in order. A slot whose
// half is already on screen takes the next frame that shows it wholly;
// otherwise its half goes out at least the new-half lead before its frame,
// and not before the previous frame is past the old-half lead: m frame
// periods apart, as many as that needs. Frames go into the slots whose
// grid place they fall on; a slot whose frame the camera lost or damaged
// stays empty.
static void PacedPass(Burst *b)
{
    long long period = Rig.periodUs;
    long long span = Rig.newLeadUs - Rig.oldLeadUs;
    long long m = span <= period ? 1 : (span + period - 1) / period;
    long long anchor = DropQueuedFrames();
    if (anchor < 0)
        anchor = NextFrame(-1, NULL);
    if (anchor < 0)
        return;
    b->grid = anchor;
    b->stray = 0;
    b->lastStamp = -1;
    b->runLen = 0;
    b->runSpare = -1;
    b->aimed = b->missing = b->untilAll = 0;
    long long shownSince = b->lastSent;   // when the half on screen went out
    for (int j = 0; j < b->passSlots && !CameraGone() && !FramesOutOfTime(); j++) {
        int k = b->pass[j];
        long long previous = j > 0 ? b->target[b->pass[j - 1]] : -1;
        BurstFrame *f = &b->timing->frames[k];
        if (PatternPhase != k % 2 && shownSince >= 0) {
            // Its half is up already: the first frame after the previous
            // one that the half filled.
            long long t = previous >= 0 ? previous + period : shownSince + Rig.newLeadUs;
            t = OnGrid(b, t);
            while (t < shownSince + Rig.newLeadUs || t < CameraNow() + 1000)
                t += period;
            b->target[k] = t;
            f->sentUs = shownSince;
        } else {
            // Later halves follow the camera's real clock: each target is
            // put on the grid through the last frame that arrived.
            if (PatternPhase != k % 2)
                SendHalf();   // its half is up since a time not known
            long long wanted = previous >= 0 ? previous + m * period : anchor;
            b->target[k] = OnGrid(b, wanted);
            while (previous < 0 && b->target[k] - Rig.newLeadUs < CameraNow() + 5000)
                b->target[k] += period;
            for (;;) {
                long long latest = b->target[k] - Rig.newLeadUs;
                long long earliest = previous >= 0 ? previous - Rig.oldLeadUs : CameraNow();
                long long at = earliest < latest ? (earliest + latest) / 2 : latest;
                WaitUntil(at, KeepTargeted, b);
                if (CameraNow() <= latest || FramesOutOfTime())
                    break;
                // Woken too late for this frame: aim at the next one.
                b->target[k] += period;
            }
            f->sentUs = shownSince = b->lastSent = SendHalf();
        }
        b->came[k] = 0;
        b->aimed = j + 1;
        b->missing++;
    }
    if (b->aimed > 0) {
        b->untilAll = 1;
        if (b->missing > 0)
            WaitUntil(b->target[b->pass[b->aimed - 1]] + 3 * period, KeepTargeted, b);
    }
    b->aimed = b->untilAll = 0;
}

// One half held on screen until the camera shows it wholly: for frames the
// paced passes did not get right, and for rigs whose timing is not known.
// 1 when it did; 0 when the frames that came never showed it alone (the
// last one stays in the slot); -1 when the camera gave none.
static int SettledHalf(Burst *b, int k)
{
    if (PatternPhase != k % 2)
        SendHalf();
    long long sent = b->lastSent = SendHalf();
    b->timing->frames[k].sentUs = sent;
    long long earliest = b->refs->distinct ? (Rig.measured ? sent + Rig.newLeadUs : sent + 1)
                                           : sent + kBlindDelayUs;
    int got = 0;
    while (CameraNow() - sent < kHalfBoundUs) {
        long long stamp = NextFrame(-1, b->scratch);
        if (stamp < 0)
            break;
        if (stamp < earliest)
            continue;
        memcpy(Slot(b, k), b->scratch, b->frameSize);
        got = 1;
        b->have[k] = 1;
        b->timing->frames[k].stampUs = stamp;
        if (Judge(b, k))
            return 1;
    }
    return got || b->have[k] ? 0 : -1;
}

static int CompareStamps(const void *a, const void *b)
{
    long long x = *(const long long *)a, y = *(const long long *)b;
    return x < y ? -1 : x > y;
}

// Every stamp the camera delivered so far, in order, and the grid place
// each one fills (see frame_places.h).
static void Deliveries(FramePlaceList *d, long long *seen, long long *place,
                       unsigned char *moved, long long period)
{
    d->stamps = seen;
    d->place = place;
    d->moved = moved;
    d->n = period > 0 ? FramesLogged() : 0;
    d->period = period;
    qsort(seen, (size_t)d->n, sizeof *seen, CompareStamps);
    FramePlaces(d);
}

// The place a delivered stamp fills.
static long long PlaceOf(const FramePlaceList *d, long long stamp)
{
    long long *hit =
        (long long *)bsearch(&stamp, d->stamps, (size_t)d->n, sizeof stamp, CompareStamps);
    return hit ? d->place[hit - d->stamps] : FramePlaceNear(d, stamp);
}

// Frames the camera delivered in (from, to).
static int Present(const FramePlaceList *d, long long from, long long to)
{
    int in = 0;
    for (int i = 0; i < d->n; i++)
        in += d->stamps[i] > from && d->stamps[i] < to;
    return in;
}

// For each frame: the frames the camera delivered since the frame taken
// before it (or its half's sending) that were passed over, and those it
// lost or damaged: the grid's places in that time that nothing came for.
// And the losses over the whole capture.
static int CountBetween(BurstTiming *timing, const FramePlaceList *d)
{
    if (d->n == 0)
        return 0;
    int lost = PlacesEmpty(d, d->place[0], d->place[d->n - 1]);
    for (int k = 0; k < BURST_FRAMES; k++) {
        BurstFrame *f = &timing->frames[k];
        if (f->stampUs < d->stamps[0])
            continue;
        long long previous = -1;
        for (int j = 0; j < BURST_FRAMES; j++) {
            long long s = timing->frames[j].stampUs;
            if (s < f->stampUs && s > previous)
                previous = s;
        }
        long long from = previous >= f->sentUs ? previous : f->sentUs;
        // Between two frames, the places strictly between them; from the
        // sending, the places due a quarter period after it, so that a
        // stamp a hair early does not make a place of its own.
        long long first = previous >= f->sentUs ? PlaceOf(d, previous) + 1
                                                : FramePlaceAfter(d, f->sentUs + d->period / 4);
        f->skipped = Present(d, from, f->stampUs);
        f->lost = PlacesEmpty(d, first, PlaceOf(d, f->stampUs));
    }
    return lost;
}

// Whether the camera delivered the frame of the place at `target`, on time
// or late.
static int Delivered(const FramePlaceList *d, long long target)
{
    return d->n > 0 && PlaceFilled(d, FramePlaceNear(d, target));
}

int CaptureBurst(unsigned char *store, size_t frameSize, BurstTiming *timing,
                 BurstResult *result)
{
    memset(result, 0, sizeof *result);
    memset(timing, 0, sizeof *timing);
    timing->startUs = CameraNow();
    HalfReferences refs;
    memset(&refs, 0, sizeof refs);
    refs.frameSize = frameSize;
    refs.width = Camera.width;
    refs.height = Camera.height;
    unsigned char *frame = (unsigned char *)malloc(frameSize);
    unsigned char *spare = (unsigned char *)malloc(frameSize);
    long long *stamps = (long long *)malloc(sizeof *stamps * kStampsKept);
    long long *seen = (long long *)malloc(sizeof *seen * kSeenKept);
    long long *places = (long long *)malloc(sizeof *places * kSeenKept);
    unsigned char *moved = (unsigned char *)malloc(kSeenKept);
    if (!frame || !spare || !stamps || !seen || !places || !moved) {
        free(frame);
        free(spare);
        free(stamps);
        free(seen);
        free(places);
        free(moved);
        result->noMemory = 1;
        return 0;
    }
    // The bound follows the camera's own rate: a slow camera needs its 60
    // frames' worth of periods whatever the program does.
    long long bound = RecordingBoundUs(Camera.FramesPerSecond());
    result->boundSeconds = (int)((bound + 999999) / 1000000);
    FramesDeadline(timing->startUs + bound);
    FramesLogStamps(seen, kSeenKept);

    long long period = 0, jitter = 0;
    int timed = 0;
    for (int sure = 0; sure < 2; sure++) {
        int nStamps = TakeHalfReferences(&refs, sure, frame, stamps, kStampsKept);
        timed = MeasurePeriod(stamps, nStamps, &period, &jitter);
        if (!refs.distinct || Rig.measured || !timed || MeasureRig(&refs, period, jitter) ||
            !refs.provisional)
            break;
        // Half 0's picture was taken on its change alone, and the probes
        // never saw the halves come back to the pictures: take them again,
        // the first one late enough to be sure.
    }
    if (!refs.distinct && !refs.starved && !CameraGone() && !FramesOutOfTime()) {
        result->unchecked = 1;
        printf("The camera cannot tell the two pattern halves apart (a lens cap, or looking "
               "elsewhere?); frames are taken after a fixed wait, unchecked.\n");
    }
    if (!timed)
        period = Rig.periodUs;

    Burst b;
    memset(&b, 0, sizeof b);
    b.store = store;
    b.frameSize = frameSize;
    b.timing = timing;
    b.refs = &refs;
    b.scratch = frame;
    b.spare = spare;
    b.lastSent = LastHalfSent();
    int linkLost[BURST_FRAMES] = {0};   // slots whose frame the camera lost or damaged
    int wrong = 0, stopped = 0;
    if (refs.distinct && Rig.measured) {
        // Paced passes: the first over every slot, each later one over the
        // slots whose frame the camera lost or damaged, or showed the wrong
        // half, for as long as a pass brings good frames.
        for (int p = 0; p < kPacedPasses && !CameraGone() && !FramesOutOfTime(); p++) {
            b.passSlots = 0;
            for (int k = 0; k < BURST_FRAMES; k++)
                if (!b.ok[k]) {
                    b.pass[b.passSlots++] = k;
                    b.came[k] = 0;
                    b.target[k] = -1;   // until the pass aims at it
                }
            if (b.passSlots == 0)
                break;
            PacedPass(&b);
            FramePlaceList got;
            Deliveries(&got, seen, places, moved, period);
            int good = 0;
            for (int j = 0; j < b.passSlots; j++) {
                int k = b.pass[j];
                if (b.came[k] && Judge(&b, k)) {
                    b.ok[k] = 1;
                    good++;
                } else if (b.came[k]) {
                    wrong += p == 0;
                } else if (b.target[k] >= 0 && period > 0 && !Delivered(&got, b.target[k])) {
                    linkLost[k] = 1;
                }
            }
            if (good == 0)
                break;
        }
    }
    for (int k = 0; k < BURST_FRAMES; k++) {
        if (b.ok[k])
            continue;
        if (stopped || CameraGone() || FramesOutOfTime()) {
            stopped = 1;
            continue;
        }
        // A camera that gives no frame at all leaves nothing to wait for.
        int r = SettledHalf(&b, k);
        b.ok[k] = r > 0;
        if (r < 0)
            stopped = 1;
    }
    int retaken = 0;
    for (int k = 0; k < BURST_FRAMES; k++)
        retaken += linkLost[k];
    for (int k = 0; k < BURST_FRAMES; k++) {
        result->got += b.have[k];
        result->failed += b.have[k] && timing->frames[k].check == FRAME_FAILED;
    }
    result->outOfTime = FramesOutOfTime();
    FramesDeadline(0);
    FramePlaceList all;
    Deliveries(&all, seen, places, moved, period > 0 ? period : Rig.periodUs);
    FramesLogStamps(NULL, 0);
    result->lost = CountBetween(timing, &all);
    result->retaken = retaken;
    // A paced burst that needed many frames again for what they showed no
    // longer matches the rig: measure it anew next time.
    if (refs.distinct && wrong > BURST_FRAMES / 10)
        Rig.measured = 0;
    // Every recording starts with half 0.
    if (PatternPhase != 0)
        SendHalf();
    free(frame);
    free(spare);
    free(stamps);
    free(seen);
    free(places);
    free(moved);
    return result->got == BURST_FRAMES;
}

int ExportBurst(ImgFile *file, const unsigned char *store, unsigned char *scratch,
                size_t frameSize)
{
    for (int k = 0; k < BURST_FRAMES; k++) {
        FlipFrame(store + (size_t)k * frameSize, scratch);
        ImgConvertPacking(scratch, FrameImage->data, FrameImage->width,
                          FrameImage->height, 3, IMG_BYTE, 1);
        if (ImgFileWriteImageData(file, FrameImage->data) != IMG_ERR_NONE)
            return 0;
    }
    return 1;
}
