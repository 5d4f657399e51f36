// demo-picture: the picture scripts/demo.sh leaves of a headless run.
//
//   demo-picture grab WINDOW-ID OUT.ppm
//       the window's picture now (the live view, before the recording)
//   demo-picture sheet LIVE.ppm PATTERN.ppm VIDEO.avi TIMING.txt OUT.png
//       the live view, the pattern's halves and the video's first frames in
//       one PNG; prints where each part went
//
// It needs only what building the program needs (Xlib, zlib), so a first run
// shows what the program did without an image toolkit installed.
#include "tools/demo_picture/avi_frames.h"
#include "tools/demo_picture/png_file.h"
#include "tools/demo_picture/ppm_file.h"
#include "tools/demo_picture/sheet.h"
#include "tools/demo_picture/timing_file.h"
#include "tools/demo_picture/window_grab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static int Usage()
{
    fprintf(stderr,
            "usage: demo-picture grab WINDOW-ID OUT.ppm\n"
            "       demo-picture sheet LIVE.ppm PATTERN.ppm VIDEO.avi TIMING.txt OUT.png\n");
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
    if (argc == 7 && strcmp(argv[1], "sheet") == 0) {
        SheetInput in;
        if (!ReadPpm(argv[2], &in.live, &error) || !ReadPpm(argv[3], &in.pattern, &error) ||
            !ReadAviFrames(argv[4], SHEET_FRAMES, &in.frames, &error) ||
            !ReadFrameHalves(argv[5], &in.halves, &error))
            return Fail(error);
        if (in.halves.size() < in.frames.size())
            return Fail(std::string(argv[5]) + ": fewer frames than the video has");
        Picture sheet = MakeSheet(in, stdout);
        if (!WritePng(argv[6], sheet, &error))
            return Fail(error);
        return 0;
    }
    return Usage();
}
