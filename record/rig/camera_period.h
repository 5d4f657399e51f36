// The camera's frame period from the timestamps of its frames, on a link
// that may lose frames and a host that may stamp some late.
#ifndef LUMICOR_CAMERA_PERIOD_H
#define LUMICOR_CAMERA_PERIOD_H

// The period: from the shortest gap that two gaps in three are whole
// multiples of (frames lost on the way only lengthen gaps), the longest gap
// that fits every gap once late frames' pairs are allowed for, fitted
// through every stamp; and how far stamps stray from its grid. 0 with too
// few stamps. No period is shorter than shortestUs (0: no bound).
int MeasurePeriod(const long long *stamps, int n, long long shortestUs, long long *period,
                  long long *jitter);

#endif
