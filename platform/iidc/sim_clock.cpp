/*
 * Paces frames by absolute deadlines on the monotonic clock: SimClockStart sets the origin, then
 * each SimClockWait picks a tick from the elapsed time, sleeps until it and records it.
 */
#include "platform/iidc/sim_clock.h"

#include <cerrno>

static const long long kNsPer8s = 8000000000LL;

static long long NsSince(const timespec &origin, const timespec &now) {
    return (now.tv_sec - origin.tv_sec) * 1000000000LL + (now.tv_nsec - origin.tv_nsec);
}

// Rounding down never accumulates: at 240 frames per 8 s, tick 1 is 33333333 ns and tick 240
// exactly 8 s.
long long SimTickNs(long long k, long long framesPer8s) {
    // Split k so k * 8e9 cannot overflow however long the capture runs.
    return (k / framesPer8s) * kNsPer8s + (k % framesPer8s) * kNsPer8s / framesPer8s;
}

long long SimNextTick(long long lastTick, long long elapsedNs, long long framesPer8s) {
    long long k = (long long)((double)elapsedNs * (double)framesPer8s / (double)kNsPer8s);
    // The estimate may be off by one either way; settle it on exact ticks.
    while (k > 0 && SimTickNs(k - 1, framesPer8s) >= elapsedNs) k--;
    while (SimTickNs(k, framesPer8s) < elapsedNs) k++;
    // At that rate 40 ms gives tick 2, or tick 3 if 2 was already delivered.
    return k > lastTick ? k : lastTick + 1;
}

void SimClockStart(SimClock *clock, long long framesPer8s) {
    clock_gettime(CLOCK_MONOTONIC, &clock->origin);
    clock->framesPer8s = framesPer8s;
    clock->lastTick = -1;
}

long long SimClockWait(SimClock *clock) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long k = SimNextTick(clock->lastTick, NsSince(clock->origin, now), clock->framesPer8s);
    // Adding the origin's nanoseconds before the split carries any overflow into the seconds,
    // keeping tv_nsec below one second as clock_nanosleep requires.
    long long at = SimTickNs(k, clock->framesPer8s) + clock->origin.tv_nsec;
    timespec deadline;
    deadline.tv_sec = clock->origin.tv_sec + (time_t)(at / 1000000000LL);
    deadline.tv_nsec = (long)(at % 1000000000LL);
    // The deadline is absolute, so resuming after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    clock->lastTick = k;
    return k;
}
