// A paced pass. The camera free-runs, so each half is aimed at one frame of
// its clock: the half goes out at least the new-half lead before that
// frame's stamp, and not before the previous frame is past the old-half
// lead. Frames come through the waits in between, each kept in the slot
// whose grid place it falls on.
#include "record/paced_pass.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "record/feed/frames.h"
#include "record/feed/halves.h"
#include "record/frame_judge.h"
#include "record/rig/frame_places.h"
#include "record/rig/rig_timing.h"

// A target this close to now cannot be waited for: its frame comes before
// the wait's first look.
static const long long kTargetAheadUs = 1000;
// The least window between the previous frame's old-half lead and the next
// one's new-half lead that a sending is aimed into: its middle then leaves
// a millisecond either side.
static const long long kSendRoomUs = 2000;
// The first half of a pass is aimed at a frame whose latest moment to send
// it stands at least this far from now. Unlike an aimed half of the
// references or the probes (SEND_AHEAD_US, a bound on when it goes out),
// a paced half goes out halfway between its earliest and latest moments,
// and the first one's earliest is now: this leaves 2.5 ms before its
// sending for the wait and the drawing, and 2.5 ms after it for a late
// wake-up.
static const long long kFirstLatestAheadUs = 5000;
// Frames that did not show only their half, this many of the last
// kStaleOf judged, say the leads no longer hold: the display's
// refresh has drifted across one of their ends. The pass stops aiming at
// more slots rather than spend the rest of them on wrong frames.
static const int kStaleWrong = 4;
static const int kStaleOf = 6;
// After the last half of a pass is sent, its frames come within a readout
// and a transfer (about a period each) and the queue's own delay: three
// periods past the last target, whatever is still missing is lost.
static const int kTailPeriods = 3;

// The aimed slot, not yet come, whose frame is due at time t, or -1.
static int AimedAt(const PacedPass *p, long long t)
{
    long long period = p->capture->rig->periodUs;
    for (int j = 0; j < p->aimed; j++) {
        int k = p->slots[j];
        if (!p->came[k] && llabs(t - p->target[k]) < period / 2)
            return k;
    }
    return -1;
}

// Aimed at, and not yet come.
static int Missing(const PacedPass *p)
{
    int missing = 0;
    for (int j = 0; j < p->aimed; j++)
        missing += !p->came[p->slots[j]];
    return missing;
}

// The time on the grid nearest to t.
static long long OnGrid(const PacedPass *p, long long t)
{
    long long period = p->capture->rig->periodUs;
    return p->grid + llround((double)(t - p->grid) / (double)period) * period;
}

// The grid follows the camera's clock through the frames kept, by the
// grid's one rule (frame_places.h), so that one late stamp does not shift
// every later target.
static void FollowClock(PacedPass *p, long long stamp)
{
    long long off = stamp - OnGrid(p, stamp);
    if (StampSitsOnGrid(off, p->stray, p->capture->rig->periodUs)) {
        p->grid = stamp;
        p->stray = 0;
    } else {
        p->stray = off;
    }
}

static void Judge(PacedPass *p, int k)
{
    Capture *c = p->capture;
    int off = c->offPicture;
    p->passed[k] = JudgeFrame(c, k);
    p->offPicture[k] = c->offPicture != off;
    // A frame that did not fit the pictures counts here too: where the
    // refresh crosses a frame's exposure, rows blend in ways no one
    // mix of the two pictures fits.
    int wrong = !p->passed[k];
    p->recentWrong = ((p->recentWrong << 1) | (unsigned)wrong) & ((1u << kStaleOf) - 1);
    if (__builtin_popcount(p->recentWrong) >= kStaleWrong)
        p->stale = 1;
}

// Judges the frames of the late run that sit in slots: the run has ended,
// so none of them moves again.
static void JudgeRun(PacedPass *p)
{
    for (int i = 0; i < p->run.n; i++) {
        const LateFrame *f = &p->run.frame[i];
        if (f->picture == LATE_PICTURE_IN_SLOT && p->came[f->slot] && p->passed[f->slot] < 0)
            Judge(p, f->slot);
    }
}

static void Keep(PacedPass *p, int k, long long stamp)
{
    p->came[k] = p->capture->taken[k] = 1;
    p->capture->timing->frames[k].stampUs = stamp;
}

// Moves every frame of the late run back a place, the oldest first so that
// none is overwritten before it moved: into the slot aimed at its new
// place, or into the spare while that place has none.
static void MoveRunBack(PacedPass *p)
{
    Capture *c = p->capture;
    LateRun *run = &p->run;
    for (int i = 0; i < run->n; i++) {
        LateFrame *f = &run->frame[i];
        int from = f->picture == LATE_PICTURE_IN_SLOT ? f->slot : -1;
        const unsigned char *picture = from >= 0 ? CaptureSlot(c, from)
                                       : f->picture == LATE_PICTURE_IN_SPARE ? c->spare
                                                                             : NULL;
        if (from >= 0)
            p->came[from] = 0;   // its frame has yet to come
        f->place -= c->rig->periodUs;
        int k = picture ? AimedAt(p, f->place) : -1;
        if (k >= 0) {
            memmove(CaptureSlot(c, k), picture, c->frameSize);
            Keep(p, k, f->stamp);
            f->picture = LATE_PICTURE_IN_SLOT;
            f->slot = k;
        } else if (from >= 0) {
            memcpy(c->spare, picture, c->frameSize);
            LateRunPutInSpare(run, i);
        }
    }
}

// Keeps a frame that falls on the grid place of a slot already aimed at.
// A frame that follows the one before by less than half a period shows
// that one (and any before it that came as closely) was stamped late: the
// run moves a place back first.
static int KeepTargeted(long long stamp, void *context)
{
    PacedPass *p = (PacedPass *)context;
    Capture *c = p->capture;
    int close = p->lastStamp >= 0 && stamp - p->lastStamp < c->rig->periodUs / 2;
    p->lastStamp = stamp;
    if (close) {
        MoveRunBack(p);
    } else {
        JudgeRun(p);
        LateRunClear(&p->run);
    }
    int k = AimedAt(p, stamp);
    LateFrame *f = LateRunAppend(&p->run);
    f->stamp = stamp;
    if (k >= 0) {
        FramePixels(CaptureSlot(c, k));
        Keep(p, k, stamp);
        f->place = p->target[k];
        f->picture = LATE_PICTURE_IN_SLOT;
        f->slot = k;
    } else {
        FramePixels(c->spare);
        f->place = OnGrid(p, stamp);
        LateRunPutInSpare(&p->run, p->run.n - 1);
    }
    FollowClock(p, stamp);
    return p->finishing && Missing(p) == 0;
}

// Aims slot k at the first frame after the previous slot's that its half,
// already on screen since `shownSince`, fills wholly.
static void AimAtShownHalf(PacedPass *p, int k, long long previous, long long shownSince)
{
    const RigTiming *rig = p->capture->rig;
    long long period = rig->periodUs;
    long long t = previous >= 0 ? previous + period : shownSince + rig->newLeadUs;
    t = OnGrid(p, t);
    while (t < shownSince + rig->newLeadUs || t < CameraNow() + kTargetAheadUs)
        t += period;
    p->target[k] = t;
}

// Aims slot k `apart` periods after the previous slot's frame (the first at
// the anchor), waits for the moment between the previous frame's old-half
// lead and this one's new-half lead, and sends its half. Returns when it
// was sent.
static long long SendPaced(PacedPass *p, int k, long long previous, long long anchor,
                           long long apart)
{
    const RigTiming *rig = p->capture->rig;
    long long period = rig->periodUs;
    // Where k's half is up, since a time not known, the other goes out now,
    // so that k's goes out as a change at its moment.
    TakeDownHalf(k % 2);
    long long wanted = previous >= 0 ? previous + apart * period : anchor;
    p->target[k] = OnGrid(p, wanted);
    while (previous < 0 && p->target[k] - rig->newLeadUs < CameraNow() + kFirstLatestAheadUs)
        p->target[k] += period;
    for (;;) {
        long long latest = p->target[k] - rig->newLeadUs;
        long long earliest = previous >= 0 ? previous - rig->oldLeadUs : CameraNow();
        long long at = earliest < latest ? (earliest + latest) / 2 : latest;
        WaitUntil(at, KeepTargeted, p);
        if (CameraNow() <= latest || FramesOutOfTime())
            break;
        // Woken too late for this frame: aim at the next one.
        p->target[k] += period;
    }
    return SendHalf(k % 2);
}

long long PacedApart(const RigTiming *rig)
{
    return Periods(rig->newLeadUs - rig->oldLeadUs + kSendRoomUs, rig->periodUs);
}

void WidenLeads(RigTiming *rig)
{
    long long apart = PacedApart(rig);
    long long more = (apart * rig->periodUs - kSendRoomUs - (rig->newLeadUs - rig->oldLeadUs)) / 2 + 1;
    if (more < 1)
        more = 1;
    rig->newLeadUs += more;
    rig->oldLeadUs -= more;
}

void RunPacedPass(PacedPass *p, Capture *c)
{
    for (int j = 0; j < p->count; j++) {
        p->came[p->slots[j]] = p->offPicture[p->slots[j]] = 0;
        p->passed[p->slots[j]] = -1;
        p->target[p->slots[j]] = -1;
    }
    p->capture = c;
    long long period = c->rig->periodUs;
    // The halves go out as many whole periods apart as the span between
    // the two leads needs, with room to send in: a span that only just
    // fits leaves a wake-up nothing to spare, and where the leads sit at
    // the frames' edge (a rolling shutter), about half of them would fail.
    p->apart = PacedApart(c->rig);
    p->stale = 0;
    p->recentWrong = 0;
    // The newest frame already taken is on the grid; waiting for the next
    // one would cost a period at every pass.
    long long anchor = DropQueuedFrames();
    if (anchor < 0)
        anchor = NextFrame(-1, NULL);
    if (anchor < 0)
        return;
    p->grid = anchor;
    p->stray = 0;
    p->lastStamp = -1;
    LateRunClear(&p->run);
    p->aimed = p->finishing = 0;
    long long shownSince = LastHalfSent();
    for (int j = 0; j < p->count && !p->stale && !FramesGone() && !FramesOutOfTime(); j++) {
        int k = p->slots[j];
        long long previous = j > 0 ? p->target[p->slots[j - 1]] : -1;
        BurstFrame *f = &c->timing->frames[k];
        if (HalfUp() == k % 2 && shownSince >= 0) {
            AimAtShownHalf(p, k, previous, shownSince);
            f->sentUs = shownSince;
        } else {
            f->sentUs = shownSince = SendPaced(p, k, previous, anchor, p->apart);
        }
        p->came[k] = 0;
        p->aimed = j + 1;
    }
    if (p->aimed > 0) {
        p->finishing = 1;
        if (Missing(p) > 0)
            WaitUntil(p->target[p->slots[p->aimed - 1]] + kTailPeriods * period, KeepTargeted, p);
    }
    // The frames the last run held, and any a long run let go of.
    LateRunClear(&p->run);
    for (int j = 0; j < p->count; j++)
        if (p->came[p->slots[j]] && p->passed[p->slots[j]] < 0)
            Judge(p, p->slots[j]);
    p->aimed = p->finishing = 0;
}
