// clock() would be CPU time on Linux; a recording mostly waits on the
// camera, so its phases are timed with the monotonic clock instead.
#include "record/elapsed_clock.h"

#include <time.h>

int32_t ElapsedMilliseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
    return (int32_t)(uint32_t)ms;
}

double ElapsedSeconds(int32_t start, int32_t end)
{
    int32_t ticks = (int32_t)((uint32_t)end - (uint32_t)start);
    return ticks / 1000.0;
}
