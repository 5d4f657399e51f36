// Captures what the code under test prints on standard output, through the
// file descriptor, so that printf's own buffering is covered too.
#ifndef LUMICOR_CAPTURE_STDOUT_H
#define LUMICOR_CAPTURE_STDOUT_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class StdoutCapture {
public:
    StdoutCapture()
    {
        fflush(stdout);
        file_ = tmpfile();
        saved_ = dup(1);
        dup2(fileno(file_), 1);
    }
    ~StdoutCapture()
    {
        if (saved_ >= 0)
            Finish();
        fclose(file_);
    }
    // Restores standard output and returns everything printed meanwhile.
    std::string Finish()
    {
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
        std::string text;
        rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0)
            text.append(buf, n);
        return text;
    }

private:
    FILE *file_;
    int saved_;
};

#endif
