#include "record/files/staged_file.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The folder part of `target` ("." for a bare name) and its base name.
static int SplitTarget(const char *target, char *folder, size_t size, const char **base)
{
    const char *slash = strrchr(target, '/');
    *base = slash ? slash + 1 : target;
    if (!**base)
        return 0;
    int n = slash ? snprintf(folder, size, "%.*s", (int)(slash - target + (slash == target)), target)
                  : snprintf(folder, size, ".");
    return n > 0 && (size_t)n < size;
}

// Creating the file in place would fail on these, so staging must too.
static int Replaceable(const char *target)
{
    struct stat st;
    if (lstat(target, &st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(st.st_mode) && stat(target, &st) != 0)
        return 0;
    return S_ISREG(st.st_mode) && access(target, W_OK) == 0;
}

// A fresh hidden name beside the target: ".<base>.<6 random characters>".
static int TemporaryName(char *out, size_t size, const char *folder, const char *base)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    unsigned long long x = (unsigned long long)ts.tv_nsec ^ ((unsigned long long)getpid() << 20) ^
                           (unsigned long long)(uintptr_t)out;
    char tail[7];
    for (int i = 0; i < 6; i++) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        tail[i] = letters[(x >> 33) % (sizeof letters - 1)];
    }
    tail[6] = 0;
    int n = snprintf(out, size, "%s/.%s.%s", folder, base, tail);
    return n > 0 && (size_t)n < size;
}

int StagedFileOpen(StagedFile *f, const char *target)
{
    memset(f, 0, sizeof *f);
    f->fd = -1;
    char folder[STAGED_PATH_MAX];
    const char *base;
    if (!target || snprintf(f->target, sizeof f->target, "%s", target) >= (int)sizeof f->target ||
        !SplitTarget(target, folder, sizeof folder, &base) || !Replaceable(target))
        return 0;

    // Nameless: nothing is left behind whatever happens to the process.
    f->fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (f->fd >= 0) {
        snprintf(f->path, sizeof f->path, "/proc/self/fd/%d", f->fd);
        if (access(f->path, W_OK) == 0)
            return 1;
        close(f->fd);
        f->fd = -1;
    }
    // A file system without nameless files: a hidden name, removed on failure.
    for (int tries = 0; tries < 100 && f->fd < 0; tries++) {
        if (!TemporaryName(f->temporary, sizeof f->temporary, folder, base))
            return 0;
        f->fd = open(f->temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f->fd < 0 && errno != EEXIST)
            return 0;
    }
    if (f->fd < 0)
        return 0;
    f->named = 1;
    snprintf(f->path, sizeof f->path, "%s", f->temporary);
    return 1;
}

int StagedFileCommit(StagedFile *f)
{
    if (f->fd < 0)
        return 0;
    int ok = fsync(f->fd) == 0;
    // A nameless file needs a name before it can be renamed over the old
    // one, and link() will not replace a file. Only between these two calls
    // could a killed process leave a name behind.
    if (ok && !f->named) {
        char folder[STAGED_PATH_MAX];
        const char *base;
        ok = SplitTarget(f->target, folder, sizeof folder, &base);
        for (int tries = 0; ok && tries < 100; tries++) {
            ok = TemporaryName(f->temporary, sizeof f->temporary, folder, base);
            if (ok && linkat(AT_FDCWD, f->path, AT_FDCWD, f->temporary, AT_SYMLINK_FOLLOW) == 0) {
                f->named = 1;
                break;
            }
            ok = ok && errno == EEXIST;
        }
        ok = ok && f->named;
    }
    if (ok && rename(f->temporary, f->target) != 0)
        ok = 0;
    if (ok)
        f->named = 0;  // the temporary name is the target's now
    StagedFileDiscard(f);
    return ok;
}

void StagedFileDiscard(StagedFile *f)
{
    if (f->named)
        unlink(f->temporary);
    f->named = 0;
    if (f->fd >= 0)
        close(f->fd);
    f->fd = -1;
}
