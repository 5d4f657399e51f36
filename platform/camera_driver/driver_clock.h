// The one clock of every camera stamp the layer hands out: CLOCK_MONOTONIC
// microseconds. Drivers stamp frames on the wall clock (libdc1394 with
// gettimeofday, Aravis with g_get_real_time), which an administrator or NTP
// may step at any moment; a deadline computed from it would then be
// seconds wrong.
#ifndef LUMICOR_DRIVER_CLOCK_H
#define LUMICOR_DRIVER_CLOCK_H

long long DriverMonotonicUs(void);

// Monotonic minus wall-clock microseconds, now. Sampled at each dequeue,
// so a step of the wall clock is followed from the next frame on.
long long DriverWallOffsetUs(void);

// A wall-clock stamp of a frame just dequeued, on the monotonic clock.
// `previous` is the last stamp handed out (0 when none): frames arrive in
// order and none is from the future, so a stamp that the offset puts
// outside those bounds (the wall clock stepped between the driver's stamp
// and the dequeue) is taken as now.
long long DriverStampFromWall(long long wallUs, long long previous);

#endif
