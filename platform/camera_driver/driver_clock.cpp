#include "platform/camera_driver/driver_clock.h"

#include <time.h>

static long long Us(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

long long DriverMonotonicUs(void) { return Us(CLOCK_MONOTONIC); }

long long DriverWallOffsetUs(void)
{
    // The wall clock read on both sides of the monotonic one: a pair far
    // apart was split by preemption or by a step, so read again.
    long long offset = 0;
    for (int tries = 0; tries < 4; tries++) {
        long long before = Us(CLOCK_REALTIME);
        long long mono = Us(CLOCK_MONOTONIC);
        long long after = Us(CLOCK_REALTIME);
        offset = mono - before / 2 - after / 2;
        if (after >= before && after - before < 200)
            break;
    }
    return offset;
}

long long DriverStampFromWall(long long wallUs, long long previous)
{
    long long now = DriverMonotonicUs();
    long long stamp = wallUs + DriverWallOffsetUs();
    if (stamp > now || stamp <= previous)
        return now;
    return stamp;
}
