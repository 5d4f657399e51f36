// A paced pass. The camera free-runs, so each half is aimed at one frame of
// its clock: the half goes out at least the new-half lead before that
// frame's stamp, and not before the previous frame is past the old-half
// lead. Frames come through the waits in between, each kept in the slot
// whose grid place it falls on.
#include "record/paced_pass.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "record/feed/feed.h"
#include "record/feed/frames.h"
#include "record/feed/halves.h"
#include "record/frame_judge.h"
#include "record/picture/half_check.h"
#include "record/rig/frame_places.h"
#include "record/rig/refresh_lattice.h"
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
// What a frame tells of the display's refreshes counts only where it is
// clean: a frame within the check's tolerance of its half may yet hold a
// sliver of the other (a refresh right at a lead's end), and would prove a
// lead that is not there.
static const double kCleanShare = 0.005;
// A half sent on the refreshes stays this far, beyond their own spread,
// inside what frames proved: a stamp's jitter, a sliver the clean frames
// did not show. Each frame sent so that showed the wrong half doubles it,
// up to a few times.
static const double kRefreshMarginUs = 500;
static const int kMostDoubled = 3;
// The refreshes are fitted again once this many frames came since, and
// trusted once this many frames showed a half wholly and as many none of
// it; their period is searched this far around the one the display
// reports, or as far as its rate may stray from it where that is further
// (each step further leaves more fits as good, and the refreshes known
// later).
static const int kRefitAfter = 20;
static const int kRefreshLeast = 8;
static const double kSearchPpm = 30;
// Halves a period or more apart, while the display's refreshes are not
// known, go out anywhere within the middle of their window, at least this
// far from its ends and up to a quarter of a refresh either way: so that
// the frames in between see the halves come in at other phases of the
// refreshes, which is what pins those down.
static const long long kDitherRoomUs = 3000;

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
    if (wrong && p->planned[k] && !p->offPicture[k]) {
        c->latticeMissed = 1;
        c->refreshes->missed++;
    }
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

static int DisplayRateKnown(void) { return FeedInUse()->displayHz > 0; }

// The display's refresh period as it reports it.
static double RefreshPeriod(void) { return 1e6 / FeedInUse()->displayHz; }

static void NoteSending(PacedPass *p, long long at, long long target)
{
    p->sentAt[1] = p->sentAt[0];
    p->sentFor[1] = p->sentFor[0];
    p->sentAt[0] = at;
    p->sentFor[0] = target;
}

// What a verdict on the half last sent tells of it: REFRESH_WHOLE,
// _NONE or _PART, or -1 where it tells nothing for sure.
static int ShownOf(const HalfVerdict *v)
{
    if (!v->fits)
        return -1;
    if (v->only)
        return v->least >= 1 - kCleanShare ? REFRESH_WHOLE : -1;
    if (v->none)
        return v->most <= kCleanShare ? REFRESH_NONE : -1;
    return REFRESH_PART;
}

static void NotePending(PacedPass *p)
{
    for (int i = 0; i < p->pending; i++)
        RefreshEvidenceAdd(p->capture->refreshes, p->pendingSeen[i].sentUs,
                           p->pendingSeen[i].placeUs, p->pendingSeen[i].shown, RefreshPeriod());
    p->pending = 0;
}

// A frame no slot took, in the spare: what it shows of the half last sent,
// where the half before was in wholly by then (its own frame is past).
static void SeeSpare(PacedPass *p, long long place)
{
    Capture *c = p->capture;
    if (!DisplayRateKnown() || p->sentAt[0] < 0 || p->sentFor[1] < 0 ||
        place < p->sentFor[1] + c->rig->periodUs / 2)
        return;
    HalfVerdict v;
    HalfCheck(c->refs, c->spare, HalfUp(), &v);
    int shown = ShownOf(&v);
    if (shown < 0)
        return;
    if (p->pending == LATE_RUN_MOST) {
        memmove(p->pendingSeen, p->pendingSeen + 1, sizeof p->pendingSeen[0] * (LATE_RUN_MOST - 1));
        p->pending--;
    }
    RefreshSeen *r = &p->pendingSeen[p->pending++];
    r->sentUs = p->sentAt[0];
    r->placeUs = place;
    r->shown = shown;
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
        for (int i = 0; i < p->pending; i++)
            p->pendingSeen[i].placeUs -= c->rig->periodUs;
    } else {
        JudgeRun(p);
        LateRunClear(&p->run);
        NotePending(p);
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
        SeeSpare(p, f->place);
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

// Sends slot k's half now, as the pass's newest sending; returns when.
static long long SendNoted(PacedPass *p, int k)
{
    long long sent = SendHalf(k % 2);
    NoteSending(p, sent, p->target[k]);
    p->own[k] = 1;
    return sent;
}

// Slot k aimed at the frame `apart` periods after the previous slot's,
// where the display's refreshes, as frames proved them, let a half fill it
// and leave the previous one untouched: sent half a refresh before the
// latest refresh that does it, or the soonest (halves further apart than
// a period go out at either end in turn, so that the frames between see
// the leads' ends). 1 when it was sent so; 0 leaves the aiming to the
// leads.
static int SendOnRefreshes(PacedPass *p, int k, long long previous, long long apart,
                           long long *sent)
{
    Capture *c = p->capture;
    const RefreshLattice *l = c->lattice;
    if (!DisplayRateKnown() || !l->known || c->latticeMissed || previous < 0)
        return 0;
    long long place = OnGrid(p, previous + apart * c->rig->periodUs);
    long long notBefore = CameraNow() + SEND_AHEAD_US;
    if (p->sentAt[0] > notBefore)
        notBefore = p->sentAt[0];
    int doubled = c->refreshes->missed < kMostDoubled ? c->refreshes->missed : kMostDoubled;
    double margin = kRefreshMarginUs * (1 << doubled) + l->spreadUs;
    int soonest = apart > 1 && p->dithered++ % 2;
    long long at = RefreshSendFor(l, previous, place, notBefore, margin, soonest);
    if (at < 0)
        return 0;
    p->target[k] = place;
    WaitUntil(at, KeepTargeted, p);
    // Woken so late that the half would miss its refresh: the leads aim it.
    if (FramesOutOfTime() || (double)(CameraNow() - at) > l->periodUs / 2 - margin)
        return 0;
    p->planned[k] = 1;
    *sent = SendNoted(p, k);
    c->timing->frames[k].send = SEND_REFRESHES;
    c->timing->frames[k].marginUs = llround(margin);
    return 1;
}

// Where a sending goes within its window [earliest, latest]: the middle;
// for halves a period or more apart on a display whose rate is known,
// anywhere up to a quarter of a refresh either side of it, the next of a
// sequence that spreads over all of that.
static long long SendingMoment(PacedPass *p, long long earliest, long long latest, long long apart)
{
    long long at = earliest < latest ? (earliest + latest) / 2 : latest;
    if (apart < 2 || !DisplayRateKnown() || earliest >= latest)
        return at;
    double refresh = RefreshPeriod();
    double reach = (double)(latest - earliest) / 2 - (double)kDitherRoomUs;
    if (reach > refresh / 4)
        reach = refresh / 4;
    if (reach <= 0)
        return at;
    double step = fmod(p->dithered++ * 0.6180339887498949, 1.0);
    return at + llround(reach * (2 * step - 1));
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
    long long before = LastHalfSent();
    TakeDownHalf(k % 2);
    if (LastHalfSent() != before)
        NoteSending(p, LastHalfSent(), -1);
    long long sent;
    if (apart > 1 && (SendOnRefreshes(p, k, previous, 1, &sent) ||
                      SendOnRefreshes(p, k, previous, apart, &sent)))
        return sent;
    long long wanted = previous >= 0 ? previous + apart * period : anchor;
    p->target[k] = OnGrid(p, wanted);
    while (previous < 0 && p->target[k] - rig->newLeadUs < CameraNow() + kFirstLatestAheadUs)
        p->target[k] += period;
    long long shift = 0;
    int placed = 0;
    for (;;) {
        long long latest = p->target[k] - rig->newLeadUs;
        long long earliest = previous >= 0 ? previous - rig->oldLeadUs : CameraNow();
        long long at = earliest < latest ? (earliest + latest) / 2 : latest;
        if (previous >= 0) {
            // The same place within the window each time it moves on.
            if (!placed)
                shift = SendingMoment(p, earliest, latest, apart) - at;
            placed = 1;
            at += shift;
            if (at > latest)
                at = latest;
        }
        WaitUntil(at, KeepTargeted, p);
        if (CameraNow() <= latest || FramesOutOfTime())
            break;
        // Woken too late for this frame: aim at the next one.
        p->target[k] += period;
    }
    p->capture->timing->frames[k].send = SEND_LEADS;
    p->capture->timing->frames[k].leadUs = rig->newLeadUs;
    return SendNoted(p, k);
}

// What the pass's clean frames showed of their own halves' refreshes, and
// of the next half's: the frame a half filled cleanly had none of the one
// sent after it.
static void NoteSlots(PacedPass *p)
{
    Capture *c = p->capture;
    if (!DisplayRateKnown())
        return;
    for (int j = 0; j < p->aimed; j++) {
        int k = p->slots[j];
        if (!p->came[k] || p->passed[k] <= 0 || c->timing->frames[k].share < 1 - kCleanShare)
            continue;
        if (p->own[k])
            RefreshEvidenceAdd(c->refreshes, c->timing->frames[k].sentUs, p->target[k],
                               REFRESH_WHOLE, RefreshPeriod());
        if (j + 1 < p->aimed && p->slots[j + 1] == k + 1 && p->own[k + 1])
            RefreshEvidenceAdd(c->refreshes, c->timing->frames[k + 1].sentUs, p->target[k],
                               REFRESH_NONE, RefreshPeriod());
    }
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
        p->planned[p->slots[j]] = p->own[p->slots[j]] = 0;
    }
    p->capture = c;
    p->sentAt[0] = p->sentAt[1] = -1;
    p->sentFor[0] = p->sentFor[1] = -1;
    p->pending = 0;
    if (DisplayRateKnown() && c->refreshes->added >= kRefitAfter) {
        RefreshLatticeFit(c->refreshes, RefreshPeriod(),
                          std::max(kSearchPpm, FeedInUse()->displayStrayPpm), kRefreshLeast,
                          c->lattice);
        c->refreshes->added = 0;
    }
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
            f->send = SEND_LEADS;
            f->leadUs = c->rig->newLeadUs;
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
    NotePending(p);
    for (int j = 0; j < p->count; j++)
        if (p->came[p->slots[j]] && p->passed[p->slots[j]] < 0)
            Judge(p, p->slots[j]);
    NoteSlots(p);
    p->aimed = p->finishing = 0;
}
