// Measuring the rig: by sending halves at chosen moments before frames the
// camera will deliver, the least lead that fills a frame with the new half
// and the greatest lead that leaves a frame wholly under the old one. A
// camera free-runs and a display refreshes on its own clock, so each is a
// sharp threshold in the lead, known to lie in a bracket that every frame
// of a sending may narrow. The sendings go out one after another without
// waiting for each other's verdicts, as close as they can without one
// touching a frame another still has to show.
#include "record/rig/rig_measure.h"

#include <stdlib.h>
#include <string.h>

#include "record/feed/frames.h"
#include "record/feed/halves.h"
#include "record/paced_pass.h"
#include "record/picture/half_check.h"
#include "record/rig/lead_brackets.h"
#include "record/rig/lead_odds.h"

static const int kProbes = 10;
// Probing stops once the leads leave a window this wide to send each half
// in (a wake-up may then come 2.5 ms late), or both are known this closely.
static const long long kWindowUs = 5000;
static const long long kNarrowUs = 2000;
// The probes aim at leads that would leave a window this much wider: one
// that only just fits has nothing to spare for a wake-up later than that,
// and every later recording of the process paces on the same leads.
static const long long kAimSlackUs = 2000;
static const long long kAimRoomUs = kWindowUs + kAimSlackUs;
// The last probe's half shows within this, as a half settles for the
// references (half_references.cpp).
static const long long kProbeBoundLeastUs = 1500000;
static const int kProbeBoundPeriods = 8;
// The cautious leads stand this far beyond the brackets' ends, besides the
// stamps' own stray: a wake-up, a swap and the refresh around a sending
// move by about a millisecond.
static const long long kLeadMarginUs = 1000;
// A frame reaches the program a little after its stamp: a held frame whose
// next one has not come this long after half a period was not stamped late.
static const long long kArrivalUs = 2000;

// The span between the leads that the thresholds could still turn out to
// need at best, the margin beyond each.
static long long BestSpan(const LeadBrackets *b, long long margin)
{
    return b->newLo - b->oldHi + 2 * margin;
}

// The periods apart that leads `span` apart need, into *m; 1 when no
// probing could bring that down, the thresholds' best being `bestSpan`.
// Where even that leaves the pacing no room to send in a period apart (a
// rolling shutter's leads stand about a period apart), both are counted as
// the pacing counts them: one period apart is out of reach, and probing on
// for it gains nothing.
static int AsFewAsCouldBe(long long span, long long bestSpan, long long period, long long *m)
{
    RigTiming best, cautious;
    memset(&best, 0, sizeof best);
    best.newLeadUs = bestSpan;
    best.periodUs = period;
    cautious = best;
    cautious.newLeadUs = span;
    *m = Periods(span, period);
    long long fewest = Periods(bestSpan, period);
    if (fewest == 1 && PacedApart(&best) > 1) {
        *m = PacedApart(&cautious);
        fewest = PacedApart(&best);
    }
    return *m == fewest;
}

// Whether probing further could pace the halves any closer: it cannot once
// the best the thresholds could still turn out to be needs as many periods
// as the cautious leads do, and the cautious leads leave a window to send
// in that a late wake-up does not miss (or the brackets are as narrow as
// the camera's stamps can make them).
static int Enough(const LeadBrackets *b, long long margin, long long period)
{
    if (b->newHi >= LEAD_OPEN || b->oldLo <= -LEAD_OPEN || b->newLo <= -LEAD_OPEN ||
        b->oldHi >= LEAD_OPEN)
        return 0;
    long long newLead, oldLead, m;
    CautiousLeads(b, margin, &newLead, &oldLead);
    if (!AsFewAsCouldBe(newLead - oldLead, BestSpan(b, margin), period, &m))
        return 0;
    return m * period - (newLead - oldLead) >= kWindowUs ||
           (b->newHi - b->newLo <= kNarrowUs && b->oldHi - b->oldLo <= kNarrowUs);
}

// A sending of the probes: one half, sent at a moment chosen in the
// camera's period. Its frames narrow the brackets until the first that
// shows the half wholly.
struct Sending {
    long long at;      // when the half went out
    long long phase;   // its lead's place in the period: where its frames test
    int half;
    int done;          // it has said all it can: a frame showed the half
                       // wholly, or the next sending's frames began
    int seen;          // a frame showed something of its half
    int late;          // a frame showed none of it where the brackets say it
                       // had come: a display that stalled through it
};

// The probes while they run. Each goes out as soon as it can no longer
// touch a frame that the ones before still have to show (Spacing), without
// waiting for their verdicts; it is aimed where it is expected to bring the
// leads nearest to what the pacing needs (ProbeLead), counting the leads
// the sendings in flight will test.
struct Prober {
    const HalfReferences *refs;
    const ShownHalfSink *shown;
    unsigned char *frame;    // the newest frame, R G B
    LeadBrackets b;
    long long period, margin;
    long long stray;         // how far a frame's lead lands from its aim
    Sending s[kProbes];
    int n;
    long long newest;        // the newest stamp: the grid runs through it
    // The least time from a frame's stamp to the program's having it
    // (LEAD_OPEN: none seen yet). A camera whose rows are read over the
    // period stamps a frame before its lower rows are exposed, so a half
    // sent after the stamp may still show on it; none sent once the frame
    // is here can.
    long long arrival;
    int waitAll;             // the wait ends once every sending is done
    int waitEnough;          // ... or once the brackets are narrow enough
    int waitOver;            // the wait just ended for one of those
    // A frame that did not show its half is observed once the next one is
    // in, or overdue: a frame the host stamped late (see frame_places.h)
    // would otherwise say the half needs that much longer.
    int holding;
    long long heldStamp;
    FrameTiles held;
    // The half on screen before the first probe, and when it was sent: a
    // frame no probe can have touched that shows it wholly goes to the
    // capture too (-1: none to keep, or no longer).
    int beforeHalf;
    long long beforeSent;
};

// The least lead a sending may have and still touch a frame: one sent
// after the frame was here cannot (0 until a frame has come: a frame
// stamped before a sending never showing it).
static long long Floor(const Prober *p)
{
    return p->arrival >= LEAD_OPEN ? 0 : -p->arrival;
}

// The lead below which no sending touches a frame, for certain: the
// old-half bracket's low end, less the margin, or the floor. It is below
// 0 on a camera that stamps a frame before its last rows are exposed.
static long long Untouched(const Prober *p)
{
    long long lo = p->b.oldLo <= -LEAD_OPEN ? Floor(p) : p->b.oldLo - p->margin;
    return lo > Floor(p) ? lo : Floor(p);
}

// A frame stamped at `stamp` is here now.
static void Arrived(Prober *p, long long stamp)
{
    long long since = CameraNow() - stamp;
    if (since >= 0 && since < p->arrival)
        p->arrival = since;
}

// How long after a sending the next may go: any frame the next one touches
// is then stamped at least the new-half lead after this one, so it shows
// this one's half wholly but for the next one's change, and tells of that
// change alone. 0 while the new-half bracket has no upper end: the sending
// must then have shown its half first.
static long long Spacing(const Prober *p)
{
    return p->b.newHi >= LEAD_OPEN ? 0 : p->b.newHi + p->margin - Untouched(p);
}

// The sending a frame stamped at t belongs to: the latest that may have
// touched it (-1: none). Spacing saw to it that the one before was shown
// wholly on that frame by then.
static int SendingOf(const Prober *p, long long t)
{
    long long untouched = Untouched(p);
    for (int i = p->n - 1; i >= 0; i--)
        if (t - p->s[i].at > untouched)
            return i;
    return -1;
}

static int AllDone(const Prober *p)
{
    for (int i = 0; i < p->n; i++)
        if (!p->s[i].done)
            return 0;
    return 1;
}

// The sending a frame belongs to, once it is known: the sendings before it
// have nothing more to say, their later frames being its own.
static int Owner(Prober *p, long long t)
{
    int i = SendingOf(p, t);
    for (int j = 0; j < i; j++)
        p->s[j].done = 1;
    return i < 0 || p->s[i].done ? -1 : i;
}

// What a frame of sending i, stamped l after it, says; 1 when the sending
// has said all it can. A sending whose half a frame did not show at all
// where it had to have come may never have reached the screen (a display
// stalled through it and showed the next one instead): until a frame shows
// something of it, the half before it may have stayed up all along, and the
// next sending's half, shown wholly, proves no lead of the next one's. That
// frame is passed over, and the measurement counts as disturbed.
static int Observe(Prober *p, int i, long long l, const HalfVerdict *v)
{
    Sending *s = &p->s[i];
    Sending *before = i > 0 ? &p->s[i - 1] : NULL;
    if (!v->none)
        s->seen = 1;
    if (before && !v->only)
        before->seen = 1;   // the other half, the one before's, was up meanwhile
    if (v->only && before && before->late && !before->seen) {
        p->b.contradicted = 1;
        return 1;
    }
    if (v->none && (l >= p->b.oldHi || l >= p->b.newHi))
        s->late = 1;
    return ObserveLead(&p->b, l, v, 1);
}

// What the held frame, placed at t, says of the sending it belongs to,
// while that one has more to say.
static void ObserveHeld(Prober *p, long long t)
{
    int i = Owner(p, t);
    if (i < 0)
        return;
    HalfVerdict v;
    HalfCheckTiles(p->refs, &p->held, p->s[i].half, &v);
    p->s[i].done = Observe(p, i, t - p->s[i].at, &v);
}

static int WaitOver(const Prober *p)
{
    return (p->waitAll && AllDone(p)) ||
           (p->waitEnough && Enough(&p->b, p->margin, p->period));
}

// A frame that came before the first probe went out, or a period before
// the first the old-half bracket lets it touch, shows the half the probes
// found on screen: where wholly, it goes to the capture. The period is
// room for the bracket's low end, read from other sendings at other
// phases of the display's refreshes: a frame at its edge may hold a sliver
// of the probe, fainter than the check resolves. Past that, none does.
static void KeepBefore(Prober *p, long long stamp)
{
    if (p->beforeHalf < 0)
        return;
    if (p->n > 0 && stamp + p->period - p->s[0].at > Untouched(p)) {
        p->beforeHalf = -1;
        return;
    }
    FrameTiles tiles;
    HalfVerdict v;
    FramePixels(p->frame);
    TileMeans(p->frame, p->refs->width, p->refs->height, &tiles);
    HalfCheckTiles(p->refs, &tiles, p->beforeHalf, &v);
    if (v.only)
        HandShownHalf(p->shown, p->beforeHalf, p->beforeSent, stamp, p->frame);
}

// Every frame that comes while the probes run. One that shows its sending's
// half wholly is observed at once and goes to the capture too; one that
// does not is held until the next frame tells whether it was stamped late.
static int ProbeFrame(long long stamp, void *context)
{
    Prober *p = (Prober *)context;
    if (p->holding) {
        p->holding = 0;
        ObserveHeld(p, stamp - p->heldStamp < p->period / 2 ? stamp - p->period : p->heldStamp);
    }
    p->newest = stamp;
    Arrived(p, stamp);
    KeepBefore(p, stamp);
    int i = Owner(p, stamp);
    if (i >= 0) {
        FrameTiles tiles;
        HalfVerdict v;
        FramePixels(p->frame);
        TileMeans(p->frame, p->refs->width, p->refs->height, &tiles);
        HalfCheckTiles(p->refs, &tiles, p->s[i].half, &v);
        if (v.only) {
            p->s[i].done = Observe(p, i, stamp - p->s[i].at, &v);
            HandShownHalf(p->shown, p->s[i].half, p->s[i].at, stamp, p->frame);
        } else {
            p->holding = 1;
            p->heldStamp = stamp;
            p->held = tiles;
        }
    }
    p->waitOver = WaitOver(p);
    // A frame held ends the wait too, so that it is not held past its time.
    return p->waitOver || p->holding;
}

// When the held frame's next one is overdue.
static long long Overdue(const Prober *p)
{
    return p->heldStamp + p->period / 2 + kArrivalUs;
}

// Waits until `until`, or until the wait is over, observing the held frame
// once its next one is overdue rather than a period later when it comes.
static void ProbeWait(Prober *p, long long until)
{
    p->waitOver = 0;
    while (!p->waitOver && !FramesGone() && !FramesOutOfTime()) {
        if (p->holding && CameraNow() >= Overdue(p)) {
            // A frame that came but was not taken yet still decides.
            long long held = p->heldStamp;
            TakeQueuedFrames(ProbeFrame, p);
            if (p->holding && p->heldStamp == held) {
                p->holding = 0;
                ObserveHeld(p, held);
                p->waitOver = WaitOver(p);
            }
            continue;
        }
        if (CameraNow() >= until)
            return;
        WaitUntil(p->holding && Overdue(p) < until ? Overdue(p) : until, ProbeFrame, p);
    }
}

// Waits until every sending is done; 0 when the last did not show its half
// within the bound.
static int WaitAllDone(Prober *p)
{
    if (AllDone(p))
        return 1;
    p->waitAll = 1;
    ProbeWait(p, p->s[p->n - 1].at + AtLeastPeriods(kProbeBoundPeriods, kProbeBoundLeastUs));
    p->waitAll = 0;
    return AllDone(p);
}

// The phases tried for a probe's lead, across one period.
static const int kPhases = 64;

// When a sending aimed `lead` before a frame of the camera's grid can go
// out, no sooner than `due`.
static long long SendingTime(const Prober *p, long long lead, long long due)
{
    long long earliest = CameraNow() + SEND_AHEAD_US;
    if (earliest < due)
        earliest = due;
    long long at = p->newest - lead;
    if (at < earliest)
        at += (earliest - at + p->period - 1) / p->period * p->period;
    return at;
}

// The next probe's lead, for a sending no sooner than `due`. With a
// bracket still open, into it (the new one first). Otherwise a sending's
// frames test each bracket at every lead a whole number of periods from
// its own: the phase is the one expected to bring the span between the
// cautious leads the furthest towards the pacing's need for the time it
// takes (from `due` until the sending after it may go), once the sendings
// in flight have tested theirs too; where no phase can, the one expected
// to narrow the span the most.
static long long ProbeLead(const Prober *p, long long due)
{
    const LeadBrackets *b = &p->b;
    long long period = p->period;
    if (b->newHi >= LEAD_OPEN || b->newLo <= -LEAD_OPEN)
        return LeadToProbe(b->newLo, b->newHi, period);
    if (b->oldHi >= LEAD_OPEN || b->oldLo <= -LEAD_OPEN) {
        // Half a period below the known end may fall where no frame can
        // show a sending any more (a threshold below 0: the camera stamps
        // frames before their last rows are exposed); the probe then aims
        // between the floor and that end, where its frames tell.
        long long lead = LeadToProbe(b->oldLo, b->oldHi, period);
        long long floor = Untouched(p);
        if (b->oldLo <= -LEAD_OPEN && b->oldHi < LEAD_OPEN && lead <= floor)
            lead = LeadToProbe(floor, b->oldHi, period);
        return lead;
    }
    long long phases[kProbes + 1];
    int n = 0;
    for (int i = 0; i < p->n; i++)
        if (!p->s[i].done)
            phases[n++] = p->s[i].phase;
    double excess = ExcessAfter(b, phases, n, period, p->margin, p->stray, kAimRoomUs);
    double span = SpanAfter(b, phases, n, period);
    long long spacing = Spacing(p), from = due > 0 ? due : CameraNow();
    long long towardNeed = -1, narrowest = -1;
    double most = 0, mostNarrowed = -1;
    for (int k = 0; k < kPhases; k++) {
        phases[n] = period * k / kPhases;
        long long l = LeadAtPhase(b, phases[n], period);
        double time = (double)(SendingTime(p, l, due) - from + spacing);
        double after = ExcessAfter(b, phases, n + 1, period, p->margin, p->stray, kAimRoomUs);
        double rate = (excess - after) / time;
        double narrowed = (span - SpanAfter(b, phases, n + 1, period)) / time;
        if (rate > most) {
            most = rate;
            towardNeed = l;
        }
        if (narrowest < 0 || narrowed > mostNarrowed) {
            mostNarrowed = narrowed;
            narrowest = l;
        }
    }
    return towardNeed >= 0 ? towardNeed : narrowest;
}

// Sends the next half `lead` before a frame of the camera's grid, no
// sooner than `due`; 0 when the frames that came meanwhile left the
// brackets narrow enough, and it was not sent.
static int SendProbe(Prober *p, long long lead, long long due)
{
    p->waitEnough = 1;
    ProbeWait(p, SendingTime(p, lead, due));
    p->waitEnough = 0;
    if (Enough(&p->b, p->margin, p->period))
        return 0;
    Sending *s = &p->s[p->n++];
    s->half = 1 - HalfUp();
    s->phase = (lead % p->period + p->period) % p->period;
    s->done = s->seen = s->late = 0;
    s->at = SendHalf(s->half);
    return 1;
}

// What one sending's first frames showed, stamped the lead after it
// that `a` holds; `overOther` where the other half was on screen before.
static void ObserveArrival(LeadBrackets *b, const HalfReferences *refs, const HalfArrival *a,
                           int h, int overOther, long long periodUs)
{
    for (int i = 0; i < a->n; i++) {
        HalfVerdict v;
        HalfCheckTiles(refs, &a->t[i], h, &v);
        // A frame the next one followed within half a period was
        // stamped late: its place is a period before the next's.
        long long l = a->afterUs[i];
        if (!v.only && i + 1 < a->n && a->afterUs[i + 1] - l < periodUs / 2)
            l = a->afterUs[i + 1] - periodUs;
        if (ObserveLead(b, l, &v, overOther))
            break;
    }
}

// The references' own sendings were probes at leads nobody chose: half
// 1's went out over half 0, half 0's over whatever was on screen; and so
// were the halves' coming back, each over the other.
static void ObserveArrivals(LeadBrackets *b, const HalfReferences *refs, long long periodUs)
{
    for (int h = 0; h < 2; h++)
        ObserveArrival(b, refs, &refs->arrival[h], h, h == 1, periodUs);
    for (int h = 0; h < 2; h++)
        ObserveArrival(b, refs, &refs->cameBack[h], h, 1, periodUs);
}

// Fills `rig` from probes, starting from what the references' arrivals
// showed where `fromArrivals` says so.
static int ProbeRig(RigTiming *rig, const HalfReferences *refs, long long periodUs,
                    long long jitterUs, int fromArrivals, const ShownHalfSink *shown)
{
    rig->measured = 0;
    rig->periodUs = periodUs;
    rig->jitterUs = jitterUs;
    if (!refs->distinct)
        return 0;
    Prober p;
    memset(&p, 0, sizeof p);
    p.refs = refs;
    p.shown = shown;
    p.period = periodUs;
    p.margin = kLeadMarginUs + jitterUs;
    p.stray = jitterUs;
    p.frame = (unsigned char *)malloc(refs->frameSize);
    if (!p.frame)
        return 0;
    LeadBracketsOpen(&p.b, p.margin);
    // The half the references (or the halves' coming back) left up.
    p.beforeHalf = shown && LastHalfSent() >= 0 ? HalfUp() : -1;
    p.beforeSent = LastHalfSent();
    if (fromArrivals)
        ObserveArrivals(&p.b, refs, periodUs);
    p.arrival = LEAD_OPEN;
    p.newest = DropQueuedFrames();
    if (p.newest < 0)
        p.newest = NextFrame(-1, NULL);
    if (p.newest >= 0)
        Arrived(&p, p.newest);
    int ok = p.newest >= 0;
    long long due = 0;
    int enough = 0;
    while (ok) {
        // The verdicts of the sendings in flight come in meanwhile.
        if (p.n > 0 && Spacing(&p) == 0) {
            ok = WaitAllDone(&p);
        } else {
            p.waitEnough = 1;
            ProbeWait(&p, due);
            p.waitEnough = 0;
        }
        enough = Enough(&p.b, p.margin, p.period);
        if (!ok || enough || p.n == kProbes)
            break;
        if (FramesGone() || FramesOutOfTime()) {
            ok = 0;
            break;
        }
        if (!SendProbe(&p, ProbeLead(&p, due), due)) {
            enough = 1;
            break;
        }
        due = p.s[p.n - 1].at + Spacing(&p);
    }
    // Once the brackets are narrow enough, the sendings still in flight
    // have nothing to add that the pacing needs: the paced pass may start
    // at once, from whichever half they left on screen.
    ok = ok && (enough || WaitAllDone(&p));
    if (p.holding)
        ObserveHeld(&p, p.heldStamp);
    free(p.frame);
    if (!ok || p.b.newHi >= LEAD_OPEN || p.b.oldLo <= -LEAD_OPEN)
        return 0;
    CautiousLeads(&p.b, p.margin, &rig->newLeadUs, &rig->oldLeadUs);
    // A host busy elsewhere stamps frames late, and the margins grow with
    // the stray: the probes can then run out with leads a period further
    // apart than the brackets say the rig may need. Kept, that would pace
    // every later recording at half the speed after the host is idle again.
    // Frames that disagreed (a stalled display or host, or a refresh whose
    // phase against the frames runs through a cycle of a few frames) leave
    // leads the pacing got from the ones that held: this recording's first
    // pass tells whether they serve the next one too.
    long long m;
    rig->keep = AsFewAsCouldBe(rig->newLeadUs - rig->oldLeadUs, BestSpan(&p.b, p.margin),
                               periodUs, &m);
    rig->disturbed = p.b.contradicted;
    rig->measured = 1;
    return 1;
}

int MeasureRig(RigTiming *rig, const HalfReferences *refs, long long periodUs,
               long long jitterUs, const ShownHalfSink *shown)
{
    return ProbeRig(rig, refs, periodUs, jitterUs, 1, shown);
}

int MeasureRigAgain(RigTiming *rig, const HalfReferences *refs)
{
    return ProbeRig(rig, refs, rig->periodUs, rig->jitterUs, 0, NULL);
}
