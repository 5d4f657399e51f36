// A recording's input-timing.txt, read by the names in its header line, so
// that columns added later (or an older file's shorter header) read alike.
#ifndef LUMICOR_TOOLS_TIMING_FILE_H
#define LUMICOR_TOOLS_TIMING_FILE_H

#include <string>
#include <vector>

// CHECK_EQUAL: the pattern's halves are the same where the window shows
// them, so there was nothing to check.
enum FrameCheck { CHECK_ABSENT, CHECK_PASS, CHECK_FAIL, CHECK_UNCHECKED, CHECK_EQUAL };

struct FrameTiming {
    int half = 0;
    bool timed = false;  // sent_us and stamp_us were both there
    long long sent_us = 0, stamp_us = 0;
    int skipped = -1, lost = -1;  // -1: not in the file
    FrameCheck check = CHECK_ABSENT;
};

// The most a time may stand from the capture's start, either way: an hour.
const long long TIMING_MAX_US = 3600LL * 1000000;

// frames[k] is frame k. A file without a header line is read with the first
// header's columns, "frame half sent_us stamp_us skipped". False, with the
// reason in *error, when the file cannot be read, the header lacks frame or
// half, a line does not fit it, a time is more than TIMING_MAX_US from the
// capture's start, or it holds more than max_frames frames.
bool ReadTimingFile(const std::string &path, int max_frames, std::vector<FrameTiming> *frames,
                    std::string *error);

const char *CheckName(FrameCheck c);

#endif
