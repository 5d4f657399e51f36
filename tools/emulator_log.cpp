/*
 * Formats one event and appends it to the log file in a single write.
 */
#include "tools/emulator_log.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void EmulatorLogLine(const char *fmt, va_list ap) {
    const char *path = getenv("LUMICOR_EMULATOR_LOG");
    if (!path || !*path) return;
    char line[160];
    int n = vsnprintf(line, sizeof line - 1, fmt, ap);
    if (n < 0) return;
    // vsnprintf returns the uncut length: 200 becomes 158 here, which leaves index 158 for the
    // newline.
    if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
    line[n++] = '\n';
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t w = write(fd, line, (size_t)n);
    (void)w;
    close(fd);
}
