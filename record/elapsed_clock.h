// Elapsed real time in milliseconds, for the recording's timings.
#ifndef LUMICOR_ELAPSED_CLOCK_H
#define LUMICOR_ELAPSED_CLOCK_H

#include <stdint.h>

// Milliseconds of a monotonic clock, as a signed 32-bit count that may wrap.
int32_t ElapsedMilliseconds(void);

// end - start in seconds, the difference taken in 32 bits so that a wrap
// between the two readings still gives the right duration.
double ElapsedSeconds(int32_t start, int32_t end);

#endif
