/* Preloaded into the program under test: the wall clock (gettimeofday,
 * clock_gettime on CLOCK_REALTIME, time) jumps by WALL_CLOCK_STEP_S seconds
 * once the file named by WALL_CLOCK_STEP_FILE exists, as an administrator's
 * `date -s` or an NTP step would move it. The monotonic clock is left alone.
 * The file is looked for at most every 5 ms of monotonic time. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

typedef int (*ClockGettime)(clockid_t, struct timespec *);
typedef int (*GetTimeOfDay)(struct timeval *, void *);

static ClockGettime RealClockGettime(void)
{
    static ClockGettime real;
    if (!real)
        real = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
    return real;
}

static long long StepUs(void)
{
    static volatile int stepped;
    static volatile long long lastLookNs;
    if (stepped)
        return (long long)atoll(getenv("WALL_CLOCK_STEP_S")) * 1000000;
    const char *trigger = getenv("WALL_CLOCK_STEP_FILE");
    const char *step = getenv("WALL_CLOCK_STEP_S");
    if (!trigger || !step)
        return 0;
    struct timespec now;
    RealClockGettime()(CLOCK_MONOTONIC, &now);
    long long ns = (long long)now.tv_sec * 1000000000 + now.tv_nsec;
    if (ns - lastLookNs < 5000000)
        return 0;
    lastLookNs = ns;
    struct stat st;
    if (stat(trigger, &st) != 0)
        return 0;
    stepped = 1;
    return atoll(step) * 1000000;
}

int clock_gettime(clockid_t clock, struct timespec *ts)
{
    int r = RealClockGettime()(clock, ts);
    if (r != 0 || (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE))
        return r;
    long long us = StepUs();
    ts->tv_sec += us / 1000000;
    return r;
}

int gettimeofday(struct timeval *tv, void *tz)
{
    (void)tz;
    struct timespec ts;
    int r = clock_gettime(CLOCK_REALTIME, &ts);
    if (r == 0) {
        tv->tv_sec = ts.tv_sec;
        tv->tv_usec = ts.tv_nsec / 1000;
    }
    return r;
}

time_t time(time_t *out)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (out)
        *out = ts.tv_sec;
    return ts.tv_sec;
}
