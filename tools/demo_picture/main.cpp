// demo-picture: the run scripts' picture of a recording.
//
//   demo-picture grab WINDOW-ID OUT.ppm
//       the window's picture now (the live view, before the recording)
//   demo-picture report VIDEO.avi TIMING.txt PATTERN.ppm OUT.png [LIVE.ppm]
//       every frame of the recording, marked with its half and the
//       program's check, beside the halves as the camera saw them and over
//       a timing strip, in one PNG; prints where each part went
//
// It needs only what building the program needs (Xlib, zlib), so a first run
// shows what the program did without an image toolkit installed.
#include "tools/demo_picture/avi_frames.h"
#include "tools/demo_picture/png_file.h"
#include "tools/demo_picture/ppm_file.h"
#include "tools/demo_picture/report.h"
#include "tools/demo_picture/timing_file.h"
#include "tools/demo_picture/window_grab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// More than any recording holds; a bound on what a broken file can make us read.
enum { MAX_FRAMES = 1000 };

static int Usage()
{
    fprintf(stderr,
            "usage: demo-picture grab WINDOW-ID OUT.ppm\n"
            "       demo-picture report VIDEO.avi TIMING.txt PATTERN.ppm OUT.png [LIVE.ppm]\n");
    return 2;
}

static int Fail(const std::string &why)
{
    fprintf(stderr, "demo-picture: %s\n", why.c_str());
    return 1;
}

int main(int argc, char **argv)
{
    std::string error;
    if (argc == 4 && strcmp(argv[1], "grab") == 0) {
        char *end;
        unsigned long window = strtoul(argv[2], &end, 0);
        if (*argv[2] == '\0' || *end != '\0')
            return Fail(std::string("not a window id: ") + argv[2]);
        Picture live;
        if (!GrabWindow(window, &live, &error) || !WritePpm(argv[3], live, &error))
            return Fail(error);
        return 0;
    }
    if ((argc == 6 || argc == 7) && strcmp(argv[1], "report") == 0) {
        ReportInput in;
        if (!ReadAviFrames(argv[2], MAX_FRAMES, &in.frames, &error) ||
            !ReadTimingFile(argv[3], &in.timing, &error) ||
            !ReadPpm(argv[4], &in.pattern, &error) ||
            (argc == 7 && !ReadPpm(argv[6], &in.live, &error)))
            return Fail(error);
        if (in.frames.empty())
            return Fail(std::string(argv[2]) + ": the video holds no frames");
        if (in.timing.size() < in.frames.size())
            return Fail(std::string(argv[3]) + ": fewer frames than the video has");
        Picture report = MakeReport(in, stdout);
        if (!WritePng(argv[5], report, &error))
            return Fail(error);
        return 0;
    }
    return Usage();
}
