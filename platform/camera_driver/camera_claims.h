// What a camera says about itself (bounds, sizes, rates, intervals, packet
// sizes) comes from firmware, a driver or a cable that may answer anything.
// Each backend checks every such number once, where it reads it; one that
// cannot be true is clamped or leaves that mode out, and is said here, once
// per process for each distinct line, on standard error, in the camera's
// own words and what the program takes instead.
#ifndef LUMICOR_CAMERA_CLAIMS_H
#define LUMICOR_CAMERA_CLAIMS_H

// Frame rates a camera can truly run at: one the program would print as 0
// (below 0.0005 frames/s) is none, and no camera it can pace sends faster
// than 1000 frames/s.
#define CLAIM_SLOWEST_FPS 0.0005
#define CLAIM_FASTEST_FPS 1000.0

// Whether a rate a camera states can be true: finite, and within those.
int ClaimRateTrue(double framesPerSecond);

// Prints "lumicor: " and the formatted line, with a newline, unless the
// same line was said before. Lines beyond the first few dozen distinct
// ones are dropped: a camera that answers a new nonsense each time is
// still said in its first answers.
void SayClaimOnce(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
