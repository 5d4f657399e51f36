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
#include "record/half_references.h"
#include "record/rig_measure.h"
#include "record/rig_timing.h"

// Halves the camera cannot tell apart are given this long to show.
static const long long kBlindDelayUs = 200000;
static const long long kHalfBoundUs = 2000000;   // retaking one half's frame
static const int kPacedPasses = 8;
static const int kStampsKept = 256;
static const int kSeenKept = 4096;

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
    long long lastSent;              // when the half on screen went out, or -1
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

// Keeps a frame that falls on the grid place of a slot already aimed at.
static int KeepTargeted(long long stamp, void *context)
{
    Burst *b = (Burst *)context;
    for (int j = 0; j < b->aimed; j++) {
        int k = b->pass[j];
        if (!b->came[k] && llabs(stamp - b->target[k]) < Rig.periodUs / 2) {
            Camera.getRGB(Slot(b, k));
            b->came[k] = b->have[k] = 1;
            b->timing->frames[k].stampUs = stamp;
            b->grid = stamp;
            b->missing--;
            break;
        }
    }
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
            t = b->grid + llround((double)(t - b->grid) / (double)period) * period;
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
            b->target[k] = b->grid + llround((double)(wanted - b->grid) / (double)period) * period;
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

// Frames the camera delivered in (from, to), from the log of every stamp.
static int Present(const long long *seen, int n, long long from, long long to)
{
    int in = 0;
    for (int i = 0; i < n; i++)
        in += seen[i] > from && seen[i] < to;
    return in;
}

// For each frame: the frames the camera delivered since the frame taken
// before it (or its half's sending) that were passed over, and those it
// lost or damaged: the grid's places in that time that nothing came for.
// And the losses over the whole capture.
static int CountBetween(BurstTiming *timing, long long *seen, int n, long long period)
{
    qsort(seen, (size_t)n, sizeof *seen, CompareStamps);
    int lost = 0;
    if (period <= 0)
        return 0;
    for (int i = 1; i < n; i++) {
        long long gaps = llround((double)(seen[i] - seen[i - 1]) / (double)period) - 1;
        if (gaps > 0)
            lost += (int)gaps;
    }
    for (int k = 0; k < BURST_FRAMES; k++) {
        BurstFrame *f = &timing->frames[k];
        long long previous = -1;
        for (int j = 0; j < BURST_FRAMES; j++) {
            long long s = timing->frames[j].stampUs;
            if (s < f->stampUs && s > previous)
                previous = s;
        }
        long long from = previous >= f->sentUs ? previous : f->sentUs;
        // Between two frames, the places strictly between them; from the
        // sending, every place whose frame was stamped after it.
        long long places = previous >= f->sentUs
                               ? llround((double)(f->stampUs - previous) / (double)period) - 1
                               : (f->stampUs - f->sentUs) / period;
        f->skipped = Present(seen, n, from, f->stampUs);
        f->lost = places > f->skipped ? (int)(places - f->skipped) : 0;
    }
    return lost;
}

// Whether the camera delivered anything at the grid place of frame k.
static int Delivered(const long long *seen, int n, long long target, long long period)
{
    for (int i = 0; i < n; i++)
        if (llabs(seen[i] - target) < period / 2)
            return 1;
    return 0;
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
    long long *stamps = (long long *)malloc(sizeof *stamps * kStampsKept);
    long long *seen = (long long *)malloc(sizeof *seen * kSeenKept);
    if (!frame || !stamps || !seen) {
        free(frame);
        free(stamps);
        free(seen);
        result->noMemory = 1;
        return 0;
    }
    FramesDeadline(timing->startUs + BURST_BOUND_SECONDS * 1000000LL);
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
            int good = 0;
            for (int j = 0; j < b.passSlots; j++) {
                int k = b.pass[j];
                if (b.came[k] && Judge(&b, k)) {
                    b.ok[k] = 1;
                    good++;
                } else if (b.came[k]) {
                    wrong += p == 0;
                } else if (b.target[k] >= 0 && period > 0 &&
                           !Delivered(seen, FramesLogged(), b.target[k], period)) {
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
    int nSeen = FramesLogged();
    FramesLogStamps(NULL, 0);
    result->lost = CountBetween(timing, seen, nSeen, period > 0 ? period : Rig.periodUs);
    result->retaken = retaken;
    // A paced burst that needed many frames again for what they showed no
    // longer matches the rig: measure it anew next time.
    if (refs.distinct && wrong > BURST_FRAMES / 10)
        Rig.measured = 0;
    // Every recording starts with half 0.
    if (PatternPhase != 0)
        SendHalf();
    free(frame);
    free(stamps);
    free(seen);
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
