// The refreshes found by trying every period on a grid fine enough that
// the refreshes at the ends of the frames seen move by less than a stamp
// strays between two periods tried, and at each every phase that makes a
// difference: first on the last seconds' frames over the whole search,
// then on every frame over the periods those left open. Pass and fail pin
// a refresh to a few hundred microseconds, so ten seconds of frames pin
// the period to some tens of parts in a million, and a minute of them to
// a few.
#include "record/rig/refresh_lattice.h"

#include <math.h>
#include <string.h>

#include <algorithm>

// How far the refreshes at either end of the frames seen may move between
// two periods tried.
static const double kDriftStepUs = 10;
// The first search looks at this much of the newest evidence, the second
// at all of it, over the periods the first left open and a few of its own
// steps either side.
static const double kRecentUs = 2e6;
static const int kRefineSteps = 3;
// No more periods than this are tried in one search. Where the second
// search would need more to cover what the first left open at its own
// step, it covers it in coarser steps, if the rate searched around is a
// mode's nominal one (a search wider than kNearPpm): there the first's best
// may be far from the true period, and a search narrowed around it finds a
// wrong one that only a few frames contradict. A rate the rig knows to
// within kNearPpm leaves the first's best near the true period, and the
// second search stays within its own steps of it.
static const int kMostPeriods = 200;
static const double kNearPpm = 50;
// The fit is trusted where one frame in this many at most stands on the
// wrong side of its lead, and fits as good agree within a quarter of a
// period.
static const int kErrorsOneIn = 50;
static const double kSpreadOfPeriod = 0.25;

// The place a new frame takes in a full evidence: see refresh_lattice.h.
static int PlaceToFill(const RefreshEvidence *e, double period)
{
    double wholeLeast = INFINITY, noneMost = -INFINITY;
    for (int i = 0; i < e->n; i++) {
        double lead = (double)(e->seen[i].placeUs - e->seen[i].sentUs);
        if (e->seen[i].shown == REFRESH_WHOLE)
            wholeLeast = std::min(wholeLeast, lead);
        if (e->seen[i].shown == REFRESH_NONE)
            noneMost = std::max(noneMost, lead);
    }
    int oldest = 0, oldestSaid = -1;
    for (int i = 0; i < e->n; i++) {
        const RefreshSeen *s = &e->seen[i];
        double lead = (double)(s->placeUs - s->sentUs);
        int saysLittle = (s->shown == REFRESH_WHOLE && lead >= wholeLeast + period) ||
                         (s->shown == REFRESH_NONE && lead <= noneMost - period);
        if (s->placeUs < e->seen[oldest].placeUs)
            oldest = i;
        if (saysLittle && (oldestSaid < 0 || s->placeUs < e->seen[oldestSaid].placeUs))
            oldestSaid = i;
    }
    return oldestSaid >= 0 ? oldestSaid : oldest;
}

void RefreshEvidenceAdd(RefreshEvidence *e, long long sentUs, long long placeUs, int shown,
                        double periodUs)
{
    int at = e->n < REFRESH_SEEN_MAX ? e->n++ : PlaceToFill(e, periodUs);
    RefreshSeen *s = &e->seen[at];
    s->sentUs = sentUs;
    s->placeUs = placeUs;
    s->shown = shown;
    e->added++;
}

struct Lead {
    double x;   // the frame's place less the refresh its half came in at
    int shown;
};

// One period and phase tried: how many frames stand on the wrong side of
// the best leads it allows, and those leads as frames proved them.
struct Trial {
    int errors;
    double wholeUs, noneUs;
    int whole, none;
};

// The evidence relative to its newest frame, so that a phase is a time
// within a period of zero.
struct Points {
    int n;
    double sent[REFRESH_SEEN_MAX], place[REFRESH_SEEN_MAX];
    int shown[REFRESH_SEEN_MAX];
};

static Trial Try(const Points *pts, double period, double phase, Lead *leads)
{
    int n = pts->n;
    for (int i = 0; i < n; i++) {
        double w = fmod(phase - pts->sent[i], period);
        if (w < 0)
            w += period;
        leads[i].x = pts->place[i] - (pts->sent[i] + w);
        leads[i].shown = pts->shown[i];
    }
    std::sort(leads, leads + n, [](const Lead &a, const Lead &b) { return a.x < b.x; });
    // A: frames below it not whole, from it on whole. The highest of the
    // best places, the one that proves least.
    int notWholeAbove = 0;
    for (int i = 0; i < n; i++)
        notWholeAbove += leads[i].shown != REFRESH_WHOLE;
    int wholeBelow = 0, bestA = n + 1, atA = 0;
    for (int j = 0; j <= n; j++) {
        int err = wholeBelow + notWholeAbove;
        if (err <= bestA) {
            bestA = err;
            atA = j;
        }
        if (j < n) {
            wholeBelow += leads[j].shown == REFRESH_WHOLE;
            notWholeAbove -= leads[j].shown != REFRESH_WHOLE;
        }
    }
    // B: frames up to it showed none, above it some. The lowest of the
    // best places.
    int noneAbove = 0;
    for (int i = 0; i < n; i++)
        noneAbove += leads[i].shown == REFRESH_NONE;
    int someBelow = 0, bestB = n + 1, atB = 0;
    for (int j = 0; j <= n; j++) {
        int err = someBelow + noneAbove;
        if (err < bestB) {
            bestB = err;
            atB = j;
        }
        if (j < n) {
            someBelow += leads[j].shown != REFRESH_NONE;
            noneAbove -= leads[j].shown == REFRESH_NONE;
        }
    }
    Trial t;
    t.errors = bestA + bestB;
    t.whole = t.none = 0;
    t.wholeUs = t.noneUs = 0;
    for (int i = atA; i < n; i++)
        if (leads[i].shown == REFRESH_WHOLE) {
            if (t.whole++ == 0)
                t.wholeUs = leads[i].x;
        }
    for (int i = atB - 1; i >= 0; i--)
        if (leads[i].shown == REFRESH_NONE) {
            if (t.none++ == 0)
                t.noneUs = leads[i].x;
        }
    return t;
}

// A search over periods around `center`, `steps` either side of `step`
// (a fraction), and every phase. Of the periods whose best trials are the
// best of all, the middle one stands, at the middle of its widest span of
// phases as good; the others say how far the refreshes and their period
// may be off.
struct Search {
    int errors;
    double period, phase;
    double spreadUs;         // the refreshes near the newest frame
    double periodSpreadUs;
    Trial trial;
};

// Sums over a row of places, each +1, -1 or 0, and the least sum over
// any run of them from the first (the empty run's 0 among them); for the
// whole-half frames' row and the none-of-it frames' row at once, since
// every frame moves in both. The row is as long as the places in use,
// rounded up to a power of two: places beyond the last hold 0 and change
// no sum.
enum { kPlaces = 2 * REFRESH_SEEN_MAX };
struct PrefixNode {
    int sum[2], least[2];
};
struct PrefixTree {
    int places;
    PrefixNode node[2 * kPlaces];
};

static inline void TreeJoin(PrefixTree *t, int i)
{
    const PrefixNode &l = t->node[2 * i], &r = t->node[2 * i + 1];
    PrefixNode &n = t->node[i];
    for (int k = 0; k < 2; k++) {
        n.sum[k] = l.sum[k] + r.sum[k];
        n.least[k] = std::min(l.least[k], l.sum[k] + r.least[k]);
    }
}

static inline void TreeLeaf(PrefixTree *t, int place, int whole, int none)
{
    PrefixNode &n = t->node[place + t->places];
    n.sum[0] = whole;
    n.least[0] = whole < 0 ? whole : 0;
    n.sum[1] = none;
    n.least[1] = none < 0 ? none : 0;
}

// The row of `used` places, those not set 0.
static void TreeStart(PrefixTree *t, int used)
{
    t->places = 1;
    while (t->places < used)
        t->places *= 2;
    memset(t->node + t->places, 0, sizeof(PrefixNode) * t->places);
}

// Every sum from the places set since TreeStart.
static void TreeBuild(PrefixTree *t)
{
    for (int i = t->places - 1; i >= 1; i--)
        TreeJoin(t, i);
}

static void TreeSet(PrefixTree *t, int place, int whole, int none)
{
    TreeLeaf(t, place, whole, none);
    for (int i = (place + t->places) / 2; i >= 1; i /= 2)
        TreeJoin(t, i);
}

// The errors of every span of phases between two sendings, at one period.
// A frame's lead x, at phase p, is y - p where it was sent after p within
// the period (y its place less its sending, plus its sending within the
// period), a period less where before: so as p passes a sending, that
// frame's lead, alone, moves a period up the row of every lead there may
// be, and the best leads' errors over the row are a least sum from its
// start (frames that showed the half wholly count +1 below the lead A,
// others -1; frames that showed some of it +1 below B, those that showed
// none -1).
static int Spans(const Points *pts, double period, double *from, double *to, int *errors)
{
    struct Keyed {
        double key;
        int id;
    };
    static Keyed ys[REFRESH_SEEN_MAX], order[REFRESH_SEEN_MAX];
    static double u[REFRESH_SEEN_MAX];
    static int low[REFRESH_SEEN_MAX], high[REFRESH_SEEN_MAX], wholeOf[REFRESH_SEEN_MAX],
        noneOf[REFRESH_SEEN_MAX];
    static PrefixTree tree;
    int n = pts->n, spans = 0, wholeTotal = 0, noneTotal = 0;
    for (int i = 0; i < n; i++) {
        double b = fmod(pts->sent[i], period);
        u[i] = b < 0 ? b + period : b;
        double y = pts->place[i] - pts->sent[i] + u[i];
        ys[i] = {y, i};
        order[i] = {u[i], i};
        wholeOf[i] = pts->shown[i] == REFRESH_WHOLE ? 1 : -1;
        noneOf[i] = pts->shown[i] != REFRESH_NONE ? 1 : -1;
        wholeTotal += pts->shown[i] == REFRESH_WHOLE;
        noneTotal += pts->shown[i] == REFRESH_NONE;
    }
    // Every lead's two places in order: the low ones (a period under) and
    // the high ones each in the order of their frames' y, merged.
    std::sort(ys, ys + n, [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    for (int a = 0, b = 0, r = 0; r < 2 * n; r++) {
        if (b >= n || (a < n && ys[a].key - period < ys[b].key))
            low[ys[a++].id] = r;
        else
            high[ys[b++].id] = r;
    }
    std::sort(order, order + n, [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    // Before the first sending's phase, every lead is its low one.
    TreeStart(&tree, 2 * n);
    for (int i = 0; i < n; i++)
        TreeLeaf(&tree, low[i], wholeOf[i], noneOf[i]);
    TreeBuild(&tree);
    for (int j = 0; j < n; j++) {
        int i = order[j].id;
        TreeSet(&tree, low[i], 0, 0);
        TreeSet(&tree, high[i], wholeOf[i], noneOf[i]);
        double begin = u[i], end = j + 1 < n ? u[order[j + 1].id] : u[order[0].id] + period;
        if (end - begin < 1e-3)
            continue;
        from[spans] = begin;
        to[spans] = end;
        errors[spans] = (n - wholeTotal) + tree.node[1].least[0] + noneTotal + tree.node[1].least[1];
        spans++;
    }
    return spans;
}

// Periods outside [lowest, highest], the search's own bounds, are not tried.
static Search SearchGrid(const Points *pts, double center, double step, int steps,
                         double lowestPeriod, double highestPeriod)
{
    static Lead leads[REFRESH_SEEN_MAX];
    enum { kMost = 2 * 100 + 1 };
    // Every period's spans, kept for the best's phase and the spreads.
    static double fromOf[kMost][REFRESH_SEEN_MAX], toOf[kMost][REFRESH_SEEN_MAX];
    static int errorsOf[kMost][REFRESH_SEEN_MAX], spansOf[kMost];
    static int least[kMost];
    static double width[kMost];
    int count = 2 * steps + 1;
    Search s;
    s.errors = pts->n + 1;
    for (int m = 0; m < count; m++) {
        double period = center * (1 + (m - steps) * step);
        least[m] = pts->n + 1;
        width[m] = 0;
        spansOf[m] = 0;
        if (period < lowestPeriod || period > highestPeriod)
            continue;
        const double *from = fromOf[m], *to = toOf[m];
        const int *errors = errorsOf[m];
        int n = spansOf[m] = Spans(pts, period, fromOf[m], toOf[m], errorsOf[m]);
        for (int i = 0; i < n; i++)
            least[m] = std::min(least[m], errors[i]);
        for (int i = 0; i < n; i++)
            if (errors[i] == least[m])
                width[m] += to[i] - from[i];
        s.errors = std::min(s.errors, least[m]);
    }
    // The middle of the periods as good; of those nearest it, the widest.
    int lowest = count, highest = -1;
    for (int m = 0; m < count; m++)
        if (least[m] == s.errors) {
            lowest = std::min(lowest, m);
            highest = std::max(highest, m);
        }
    // (Around the middle only: where every period is as good, their widths,
    // each all of its period, grow with it, and a walk to the widest would
    // end at the grid's edge.)
    int middle = (lowest + highest) / 2, best = middle;
    for (int m = middle - 1; m <= middle + 1; m++)
        if (m >= 0 && m < count && least[m] == s.errors &&
            (least[best] != s.errors || width[m] > width[best]))
            best = m;
    s.period = center * (1 + (best - steps) * step);
    // The middle of the best period's widest run of best spans.
    int n = spansOf[best];
    const double *from = fromOf[best], *to = toOf[best];
    const int *errors = errorsOf[best];
    double runFrom = 0, runTo = 0, bestWidth = -1;
    for (int i = 0; i < n; i++) {
        if (errors[i] != s.errors)
            continue;
        int j = i;
        while (j + 1 < n && errors[j + 1] == s.errors && to[j] == from[j + 1])
            j++;
        if (to[j] - from[i] > bestWidth) {
            bestWidth = to[j] - from[i];
            runFrom = from[i];
            runTo = to[j];
        }
        i = j;
    }
    s.phase = (runFrom + runTo) / 2;
    // How far any best span of any period stands from it.
    s.spreadUs = 0;
    s.periodSpreadUs = 0;
    for (int m = 0; m < count; m++) {
        if (least[m] != s.errors)
            continue;
        double period = center * (1 + (m - steps) * step);
        s.periodSpreadUs = std::max(s.periodSpreadUs, fabs(period - s.period));
        for (int i = 0; i < spansOf[m]; i++)
            if (errorsOf[m][i] == s.errors)
                s.spreadUs =
                    std::max({s.spreadUs, fabs(remainder(fromOf[m][i] - s.phase, period)),
                              fabs(remainder(toOf[m][i] - s.phase, period))});
    }
    s.trial = Try(pts, s.period, s.phase, leads);
    return s;
}

void RefreshLatticeFit(const RefreshEvidence *e, double seedPeriodUs, double searchPpm,
                       int least, RefreshLattice *out)
{
    RefreshLattice before = *out;
    out->known = 0;
    out->periodUs = seedPeriodUs;
    out->refreshUs = 0;
    out->spreadUs = 0;
    out->errors = 0;
    out->whole = out->none = out->part = 0;
    out->wholeUs = out->noneUs = 0;
    if (e->n == 0 || seedPeriodUs <= 0)
        return;
    static Points all, recent;
    long long newest = e->seen[0].placeUs, oldest = e->seen[0].placeUs;
    for (int i = 0; i < e->n; i++) {
        newest = std::max(newest, e->seen[i].placeUs);
        oldest = std::min(oldest, e->seen[i].placeUs);
    }
    all.n = recent.n = 0;
    for (int i = 0; i < e->n; i++) {
        const RefreshSeen *s = &e->seen[i];
        out->whole += s->shown == REFRESH_WHOLE;
        out->none += s->shown == REFRESH_NONE;
        out->part += s->shown == REFRESH_PART;
        Points *into[2] = {&all, &recent};
        for (int j = 0; j < 2; j++) {
            if (j == 1 && (double)(newest - s->placeUs) > kRecentUs)
                continue;
            Points *p = into[j];
            p->sent[p->n] = (double)(s->sentUs - newest);
            p->place[p->n] = (double)(s->placeUs - newest);
            p->shown[p->n] = s->shown;
            p->n++;
        }
    }
    double recentSpan = std::min((double)(newest - oldest), kRecentUs);
    double allSpan = (double)(newest - oldest);
    // A period off by `step` moves the refreshes at the far end of `span`
    // by span * step.
    double step1 = kDriftStepUs / std::max(recentSpan, 1e5);
    int steps1 = std::min(kMostPeriods / 2, (int)ceil(searchPpm * 1e-6 / step1));
    // A period the fit gives is one the caller asked to be searched: the
    // grids' ends and the first search's openness are clipped to it.
    double lowestPeriod = seedPeriodUs * (1 - searchPpm * 1e-6);
    double highestPeriod = seedPeriodUs * (1 + searchPpm * 1e-6);
    Search s = SearchGrid(&recent, seedPeriodUs, step1, steps1, lowestPeriod, highestPeriod);
    // Where the period may lie beyond what the search that gives it
    // looked at finely enough to rule out.
    double unruledUs = 0;
    if (allSpan > recentSpan) {
        double step2 = kDriftStepUs / allSpan;
        // As far as the first search left the period open, and a few of
        // its steps beyond.
        double open = s.periodSpreadUs / s.period + kRefineSteps * step1;
        double openFrom = std::max(lowestPeriod, s.period * (1 - open));
        double openTo = std::min(highestPeriod, s.period * (1 + open));
        int steps2 = (int)ceil(open / step2);
        if (steps2 > kMostPeriods / 2 && searchPpm > kNearPpm)
            step2 = open / (kMostPeriods / 2);
        steps2 = std::min(kMostPeriods / 2, steps2);
        double center = s.period;
        s = SearchGrid(&all, center, step2, steps2, lowestPeriod, highestPeriod);
        // One that stops short of what the first search left open never
        // saw the rest.
        if (center * (1 - steps2 * step2) > openFrom * (1 + 1e-12) ||
            center * (1 + steps2 * step2) < openTo * (1 - 1e-12))
            unruledUs = std::max(s.period - openFrom, openTo - s.period);
    }
    out->periodUs = s.period;
    out->refreshUs = (double)newest + s.phase;
    out->spreadUs = s.spreadUs;
    out->periodSpreadUs = std::max(s.periodSpreadUs + step1 * s.period, unruledUs);
    out->newestUs = (double)newest;
    out->errors = s.errors;
    out->wholeUs = s.trial.wholeUs;
    out->noneUs = s.trial.noneUs;
    out->known = s.trial.whole >= least && s.trial.none >= least &&
                 s.errors * kErrorsOneIn < all.n && s.spreadUs < kSpreadOfPeriod * s.period;
    if (out->known || !before.known)
        return;
    // Frames that leave the refreshes open again (a few misjudged ones
    // make wrong fits as good as the right one) do not throw away the fit
    // they still bear out: it stands, with the leads they prove on it, its
    // spread grown by its period's over the time since.
    static Lead leads[REFRESH_SEEN_MAX];
    double phase = fmod(before.refreshUs - (double)newest, before.periodUs);
    Trial t = Try(&all, before.periodUs, phase < 0 ? phase + before.periodUs : phase, leads);
    double spread = before.spreadUs + before.periodSpreadUs *
                                          fabs((double)newest - before.newestUs) / before.periodUs;
    if (t.whole < least || t.none < least || t.errors * kErrorsOneIn >= all.n ||
        t.errors > s.errors + 1 || spread >= kSpreadOfPeriod * before.periodUs)
        return;
    out->known = 1;
    out->periodUs = before.periodUs;
    out->refreshUs = before.refreshUs;
    out->spreadUs = spread;
    out->periodSpreadUs = before.periodSpreadUs;
    out->newestUs = (double)newest;
    out->errors = t.errors;
    out->wholeUs = t.wholeUs;
    out->noneUs = t.noneUs;
}

double RefreshAtOrAfter(const RefreshLattice *l, double t)
{
    return l->refreshUs + ceil((t - l->refreshUs) / l->periodUs) * l->periodUs;
}

long long RefreshSendFor(const RefreshLattice *l, long long previous, long long place,
                         long long notBefore, double marginUs, int soonest)
{
    if (!l->known)
        return -1;
    // The refreshes stand further off the further from the frames seen.
    marginUs += l->periodSpreadUs * fabs((double)place - l->newestUs) / l->periodUs;
    double hi = (double)place - l->wholeUs - marginUs;
    double r = l->refreshUs + floor((hi - l->refreshUs) / l->periodUs) * l->periodUs;
    double lo = (double)notBefore + l->periodUs / 2;
    if (previous >= 0)
        lo = std::max(lo, (double)previous - l->noneUs + marginUs);
    if (r < lo)
        return -1;
    if (soonest)
        r = RefreshAtOrAfter(l, lo);
    return llround(r - l->periodUs / 2);
}
