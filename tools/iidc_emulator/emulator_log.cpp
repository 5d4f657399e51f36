// The test log named by LUMICOR_EMULATOR_LOG (see emulator.h). Opened per
// line so that a test may point it at a new file between cases, and so that
// every line is on disk before the call that made it returns.
#include "tools/iidc_emulator/emulator.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void EmuLog(const char *fmt, ...) {
    const char *path = getenv("LUMICOR_EMULATOR_LOG");
    if (!path || !*path) return;
    char line[128];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line - 1, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
    line[n++] = '\n';
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t w = write(fd, line, (size_t)n);
    (void)w;
    close(fd);
}
