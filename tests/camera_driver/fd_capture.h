// Captures what is written to a file descriptor (stdout, stderr) while a
// block of code runs, including writes by C libraries through stdio.
#ifndef LUMICOR_TESTS_FD_CAPTURE_H
#define LUMICOR_TESTS_FD_CAPTURE_H

#include <unistd.h>

#include <cstdio>
#include <string>

class FdCapture {
public:
    explicit FdCapture(int fd) : fd_(fd), file_(std::tmpfile()) {
        std::fflush(nullptr);
        saved_ = dup(fd_);
        dup2(fileno(file_), fd_);
    }
    ~FdCapture() { Finish(); }

    // Stops capturing and returns everything written.
    std::string Finish() {
        if (saved_ >= 0) {
            std::fflush(nullptr);
            dup2(saved_, fd_);
            close(saved_);
            saved_ = -1;
            std::rewind(file_);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
            std::fclose(file_);
        }
        return text_;
    }

private:
    int fd_;
    int saved_;
    std::FILE *file_;
    std::string text_;
};

#endif
