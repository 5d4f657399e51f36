// clock() would be CPU time on Linux; a recording mostly waits on the
// camera, so its phases are timed with the monotonic clock instead.
#include "record/elapsed_clock.h"

#include <time.h>

long long MonotonicMilliseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int32_t ElapsedMilliseconds(void)
{
    return (int32_t)(uint32_t)(uint64_t)MonotonicMilliseconds();
}

double ElapsedSeconds(int32_t start, int32_t end)
{
    int32_t ticks = (int32_t)((uint32_t)end - (uint32_t)start);
    return ticks / 1000.0;
}
