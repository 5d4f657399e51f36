#include "record/frame_counts.h"

#include <stdlib.h>

#include "record/feed/frames.h"
#include "record/sort_order.h"

void PlaceDeliveries(Capture *c, long long period, FramePlaceList *d)
{
    d->stamps = c->deliveries;
    d->place = c->places;
    d->moved = c->moved;
    d->n = period > 0 ? FramesLogged() : 0;
    d->period = period;
    qsort(c->deliveries, (size_t)d->n, sizeof *c->deliveries, CompareTimes);
    FramePlaces(d);
}

// The place a delivered stamp fills.
static long long PlaceOf(const FramePlaceList *d, long long stamp)
{
    long long *hit =
        (long long *)bsearch(&stamp, d->stamps, (size_t)d->n, sizeof stamp, CompareTimes);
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

int Delivered(const FramePlaceList *d, long long target)
{
    return d->n > 0 && PlaceFilled(d, FramePlaceNear(d, target));
}

// For each frame: the frames the camera delivered since the frame taken
// before it (or its half's sending) that were passed over, and those it
// lost or damaged: the grid's places in that time that nothing came for.
int CountSkippedAndLost(Capture *c, const FramePlaceList *d)
{
    BurstTiming *timing = c->timing;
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
