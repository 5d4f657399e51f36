#include "platform/camera_driver/dc1394/dc1394_log.h"

#include <dc1394/dc1394.h>

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Plain storage with no destructor: libdc1394 may still log from its
// capture thread, or from the camera's release at exit, after C++ statics
// have gone.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
enum { kKept = 64 };
static uint64_t seen[kKept];
static int seenCount;

static uint64_t Hash(const char *s)
{
    uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (; *s; s++)
        h = (h ^ (unsigned char)*s) * 1099511628211ULL;
    return h;
}

static void Once(dc1394log_t type, const char *message, void *)
{
    if (!message)
        return;
    uint64_t h = Hash(message);
    pthread_mutex_lock(&lock);
    int fresh = 1;
    for (int i = 0; i < seenCount && fresh; i++)
        fresh = seen[i] != h;
    // Past the table's end every message is taken as said: a flood of new
    // texts is still a flood.
    if (fresh && seenCount < kKept)
        seen[seenCount++] = h;
    else
        fresh = 0;
    pthread_mutex_unlock(&lock);
    if (!fresh)
        return;
    size_t n = strlen(message);
    while (n > 0 && message[n - 1] == '\n')
        n--;
    fprintf(stderr, "libdc1394 %s: %.*s\n", type == DC1394_LOG_ERROR ? "error" : "warning",
            (int)n, message);
}

void Dc1394LogOnce(void)
{
    dc1394_log_register_handler(DC1394_LOG_ERROR, Once, NULL);
    dc1394_log_register_handler(DC1394_LOG_WARNING, Once, NULL);
}
