/*
 * Judges stated frame rates and prints each distinct message once. SayClaimOnce formats the line,
 * looks its hash up in a fixed table under the lock, and prints after unlocking.
 */
#include "platform/camera_driver/camera_claims.h"

#include <math.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

int ClaimRateTrue(double framesPerSecond) {
    return isfinite(framesPerSecond) && framesPerSecond >= CLAIM_SLOWEST_FPS &&
           framesPerSecond <= CLAIM_FASTEST_FPS;
}

// Plain storage, locked: the lines come from the program's thread, but a
// backend's library may call back from its own.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
enum { kKept = 64 };
static uint64_t said[kKept];
static int saidCount;

static uint64_t Hash(const char *s) {
    uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (; *s; s++) h = (h ^ (unsigned char)*s) * 1099511628211ULL;
    return h;
}

void SayClaimOnce(const char *format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // Longer lines are cut to 511 characters, and two that differ only beyond that count as one.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    uint64_t h = Hash(line);
    pthread_mutex_lock(&lock);
    // A full table makes nothing fresh, which also keeps the store below in bounds.
    int fresh = saidCount < kKept;
    for (int i = 0; i < saidCount && fresh; i++) fresh = said[i] != h;
    if (fresh) said[saidCount++] = h;
    pthread_mutex_unlock(&lock);
    if (fresh) fprintf(stderr, "lumicor: %s\n", line);
}
