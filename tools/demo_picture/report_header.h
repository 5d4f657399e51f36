// The report's header: which camera and mode, when, how long the capture
// and the writing took, the camera's rate, and how many frames passed the
// program's check, from what the run scripts keep of a recording.
#ifndef LUMICOR_TOOLS_REPORT_HEADER_H
#define LUMICOR_TOOLS_REPORT_HEADER_H

#include "tools/demo_picture/picture.h"
#include "tools/demo_picture/program_output.h"
#include "tools/demo_picture/timing_file.h"

#include <string>
#include <vector>

struct ReportFacts {
    std::string camera;      // as the caller names it; empty: not named
    bool have_output = false;
    ProgramOutput output;    // what the program printed, when given
    std::string recorded;    // when the video was written, "2027-01-02 22:40:12 UTC"
};

struct HeaderLine {
    std::string text;
    int scale;
    Rgb colour;
};

// The lines, top first; the last is the verdict, in the colour of its worst.
std::vector<HeaderLine> ReportHeaderLines(const ReportFacts &facts,
                                          const std::vector<FrameTiming> &timing, int frames);

// The camera's frame rate by its stamps: the median over consecutive frames
// of their stamps' distance per camera frame between them (1 + skipped +
// lost); 0 when the file cannot tell.
double StampedRate(const std::vector<FrameTiming> &timing, int frames);

#endif
