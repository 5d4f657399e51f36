#include "stdout_capture.h"

#include <stdio.h>
#include <unistd.h>

std::string CaptureStdout(const std::function<void()> &body) {
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    FILE *sink = tmpfile();
    dup2(fileno(sink), STDOUT_FILENO);
    body();
    // Whatever stdio still holds belongs in the file, not on the terminal.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string printed;
    rewind(sink);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, sink)) > 0)
        printed.append(chunk, n);
    fclose(sink);
    return printed;
}
