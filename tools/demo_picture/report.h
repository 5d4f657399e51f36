// The recording report: every frame of a recording as a contact sheet at
// one scale, each framed in the colour of the half it was taken under and
// barred with the program's check, beside the two halves as the camera saw
// them at that scale, over a timing strip of when each half was sent and
// each frame stamped.
#ifndef LUMICOR_TOOLS_REPORT_H
#define LUMICOR_TOOLS_REPORT_H

#include "tools/demo_picture/picture.h"
#include "tools/demo_picture/report_header.h"
#include "tools/demo_picture/timing_file.h"

#include <cstdio>
#include <string>
#include <vector>

enum { REPORT_STEP = 2, REPORT_COLUMNS = 10, REPORT_BORDER = 4, REPORT_BAR = 6 };

extern const Rgb kHalfColour[2];
extern const Rgb kCheckColour[5];  // by FrameCheck
extern const Rgb kReportBackground, kReportText;

struct ReportInput {
    Picture pattern;                  // the whole pattern file; half 0 is its lower half
    std::vector<Picture> frames;      // every frame of the video
    std::vector<FrameTiming> timing;  // at least one per frame
    Picture live;                     // the window before the recording; empty if none
    int window_w = 512, window_h = 512;
    ReportFacts facts;                // for the header
};

// Lays the report out and says on layout where each part went, one line a
// part, image areas inside their borders:
//   "header K X Y SCALE" (the header's line K, its text's top-left corner),
//   "half H X Y W H", "live X Y W H",
//   "frame K half H check C X Y W H", "mark K X Y W H" (the check's bar),
//   "timing K SENT-X STAMP-X Y" (the strip's marks of frame K).
// False, with the reason in *error, for frames so large that the report
// would not fit in memory.
bool MakeReport(const ReportInput &in, FILE *layout, Picture *report, std::string *error);

#endif
