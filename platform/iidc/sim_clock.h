// The simulated camera's frame clock: frames fall on a fixed grid of ticks
// counted from the start of capture, the way a camera in continuous capture
// sends them, so time spent between two grabs never shifts later frames.
#ifndef LUMICOR_SIM_CLOCK_H
#define LUMICOR_SIM_CLOCK_H

#include <ctime>

struct SimClock {
    timespec origin;          // tick 0, on CLOCK_MONOTONIC
    long long framesPer8s;    // the rate, exact for every IIDC rate code
    long long lastTick;       // the tick of the last frame delivered; -1: none yet
};

// Nanoseconds from tick 0 to tick k.
long long SimTickNs(long long k, long long framesPer8s);

// The tick of the next frame: the first one at or after elapsedNs, and never
// the last one again. A tick already past is not made up for: a grab that
// comes late gets the frame of the next tick, not a burst of old ones.
long long SimNextTick(long long lastTick, long long elapsedNs, long long framesPer8s);

void SimClockStart(SimClock *clock, long long framesPer8s);

// Sleeps until the next tick and returns it.
long long SimClockWait(SimClock *clock);

#endif
