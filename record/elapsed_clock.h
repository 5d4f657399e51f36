// The program's one clock for its own timings and waits: elapsed real
// time, which neither the processor's load nor a step of the wall clock
// moves. (The camera driver layer keeps its own, for the stamps it hands
// out.)
#ifndef LUMICOR_ELAPSED_CLOCK_H
#define LUMICOR_ELAPSED_CLOCK_H

#include <stdint.h>

// Milliseconds of the monotonic clock.
long long MonotonicMilliseconds(void);

// The same as a signed 32-bit count that may wrap, the recording's ticks.
int32_t ElapsedMilliseconds(void);

// end - start in seconds, the difference taken in 32 bits so that a wrap
// between the two readings still gives the right duration.
double ElapsedSeconds(int32_t start, int32_t end);

#endif
