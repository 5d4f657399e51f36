// The capture phase. A frame grabbed right after a half is drawn was, on a
// real camera, exposed before that half reached the screen: the camera
// free-runs, delivers each frame a readout after its exposure, and queues
// finished frames; the display shows a swap at its next refresh plus its
// panel's delay. So each half is sent at a measured lead before a chosen
// frame of the camera's clock, the next half only once that frame's
// exposure is safely over, and every frame is checked against the camera's
// settled picture of its half. Flipping, plane conversion and file writing
// all wait for the export phase.
#include "record/burst.h"

#include <math.h>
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

static const long long kBlindDelayUs = 250000;   // halves the camera cannot tell apart
static const long long kHalfBoundUs = 2000000;   // waiting for one half's frame
static const int kStampsKept = 256;

struct Burst {
    unsigned char *store;
    size_t frameSize;
    BurstTiming *timing;
    const HalfReferences *refs;
    long long target[BURST_FRAMES];  // the stamp each half's frame should bear
    int have[BURST_FRAMES];
    int sent;                        // halves sent so far
    long long grid;                  // a stamp the camera really delivered
};

static unsigned char *Slot(Burst *b, int k) { return b->store + (size_t)k * b->frameSize; }

static int ShowsOnly(Burst *b, int k)
{
    return !b->refs->distinct || HalfShare(b->refs, Slot(b, k), k % 2) >= 1 - HALF_BLEND_TOLERANCE;
}

// Keeps a frame that falls on the grid place of a half already sent.
static void KeepTargeted(long long stamp, void *context)
{
    Burst *b = (Burst *)context;
    for (int k = 0; k < b->sent; k++) {
        if (!b->have[k] && llabs(stamp - b->target[k]) < Rig.periodUs / 2) {
            Camera.getRGB(Slot(b, k));
            b->have[k] = 1;
            b->timing->frames[k].stampUs = stamp;
            b->grid = stamp;
            return;
        }
    }
}

// Every half paced to the camera's clock: half k goes out at least the
// new-half lead before its frame, and not before the previous frame is
// past the old-half lead. m frame periods apart, as many as that needs.
static void PacedBurst(Burst *b)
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
    for (int k = 0; k < BURST_FRAMES && !CameraFailing(); k++) {
        // Later halves follow the camera's real clock: each target is put
        // on the grid through the last frame that arrived.
        long long wanted = k > 0 ? b->target[k - 1] + m * period : anchor;
        b->target[k] = b->grid + llround((double)(wanted - b->grid) / (double)period) * period;
        while (k == 0 && b->target[0] - Rig.newLeadUs < CameraNow() + 5000)
            b->target[0] += period;
        for (;;) {
            long long latest = b->target[k] - Rig.newLeadUs;
            long long earliest = k > 0 ? b->target[k - 1] - Rig.oldLeadUs : CameraNow();
            long long at = earliest < latest ? (earliest + latest) / 2 : latest;
            WaitUntil(at, KeepTargeted, b);
            if (CameraNow() <= latest)
                break;
            // Woken too late for this frame: aim at the next one.
            b->target[k] += period;
        }
        b->timing->frames[k].sentUs = SendHalf();
        b->sent = k + 1;
    }
    WaitUntil(b->target[BURST_FRAMES - 1] + 3 * period, KeepTargeted, b);
}

// One half held on screen until the camera shows it wholly: for frames the
// paced burst did not get right, and for rigs whose timing is not known.
// 1 when it did; 0 when the frames that came never showed it alone; -1
// when the camera gave none.
static int SettledHalf(Burst *b, int k)
{
    if (PatternPhase != k % 2)
        SendHalf();
    long long sent = SendHalf();
    b->timing->frames[k].sentUs = sent;
    long long earliest = b->refs->distinct ? (Rig.measured ? sent + Rig.newLeadUs : sent + 1)
                                           : sent + kBlindDelayUs;
    int got = 0;
    while (CameraNow() - sent < kHalfBoundUs) {
        long long stamp = NextFrame(-1, Slot(b, k));
        if (stamp < 0)
            break;
        got = 1;
        if (stamp < earliest || !ShowsOnly(b, k))
            continue;
        b->timing->frames[k].stampUs = stamp;
        return 1;
    }
    b->timing->frames[k].stampUs = Camera.FrameTimestamp();
    return got ? 0 : -1;
}

// Frames the camera delivered between the frame taken before this one (or
// this frame's half's sending) and this one.
static void CountSkipped(BurstTiming *timing, long long period)
{
    for (int k = 0; k < BURST_FRAMES; k++) {
        BurstFrame *f = &timing->frames[k];
        long long previous = -1;
        for (int j = 0; j < BURST_FRAMES; j++) {
            long long s = timing->frames[j].stampUs;
            if (s < f->stampUs && s > previous)
                previous = s;
        }
        long long n = 0;
        if (period > 0 && previous >= f->sentUs)
            n = llround((double)(f->stampUs - previous) / (double)period) - 1;
        else if (period > 0)
            n = (f->stampUs - f->sentUs) / period;
        f->skipped = n > 0 ? (int)n : 0;
    }
}

int CaptureBurst(unsigned char *store, size_t frameSize, BurstTiming *timing, int *missing)
{
    if (missing)
        *missing = 0;
    memset(timing, 0, sizeof *timing);
    timing->startUs = CameraNow();
    HalfReferences refs;
    refs.frameSize = frameSize;
    refs.half[0] = (unsigned char *)malloc(frameSize);
    refs.half[1] = (unsigned char *)malloc(frameSize);
    long long *stamps = (long long *)malloc(sizeof *stamps * kStampsKept);
    if (!refs.half[0] || !refs.half[1] || !stamps) {
        free(refs.half[0]);
        free(refs.half[1]);
        free(stamps);
        return BURST_FRAMES;
    }
    int nStamps = TakeHalfReferences(&refs, stamps, kStampsKept);
    long long period = 0, jitter = 0;
    int timed = MeasurePeriod(stamps, nStamps, &period, &jitter);
    if (refs.distinct && !Rig.measured && timed)
        MeasureRig(&refs, period, jitter);
    if (!timed)
        period = Rig.periodUs;

    Burst b;
    memset(&b, 0, sizeof b);
    b.store = store;
    b.frameSize = frameSize;
    b.timing = timing;
    b.refs = &refs;
    if (refs.distinct && Rig.measured)
        PacedBurst(&b);
    int redone = 0, failed = 0, lost = 0;
    for (int k = 0; k < BURST_FRAMES; k++) {
        if (b.have[k] && ShowsOnly(&b, k))
            continue;
        redone++;
        // A camera that stopped delivering gives nothing more to wait for.
        int settled = CameraFailing() ? -1 : SettledHalf(&b, k);
        failed += settled != 1;
        lost += settled < 0;
    }
    if (missing)
        *missing = lost;
    // A paced burst that needed many frames again no longer matches the
    // rig: measure it anew next time.
    if (refs.distinct && redone > BURST_FRAMES / 10)
        Rig.measured = 0;
    // Every recording starts with half 0.
    if (PatternPhase != 0)
        SendHalf();
    CountSkipped(timing, period);
    free(refs.half[0]);
    free(refs.half[1]);
    free(stamps);
    return failed;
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
