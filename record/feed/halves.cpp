#include "record/feed/halves.h"

#include "record/feed/feed.h"
#include "record/feed/frames.h"

static int Up = 1;
static long long LastSent = -1;

long long SendHalf(int half)
{
    const Feed *f = FeedInUse();
    long long sent = CameraNow();
    f->show(f->context, half);
    Up = half;
    LastSent = sent;
    return sent;
}

void TakeDownHalf(int half)
{
    if (Up == half)
        SendHalf(1 - half);
}

long long ShowHalf(int half)
{
    TakeDownHalf(half);
    return SendHalf(half);
}

int HalfUp(void) { return Up; }

long long LastHalfSent(void) { return LastSent; }

void HalvesForget(void)
{
    Up = 1;
    LastSent = -1;
}
