// demo-picture: the run scripts' picture of a recording.
//
//   demo-picture grab WINDOW-ID OUT.ppm
//       the window's picture now (the live view, before the recording)
//   demo-picture report VIDEO.avi TIMING.txt PATTERN.ppm OUT.png [LIVE.ppm]
//                [--camera NAME] [--program-output FILE]
//       every frame of the recording, marked with its half and the
//       program's check, beside the halves as the camera saw them and over
//       a timing strip, under a header (the camera as NAME says, its mode
//       and the capture's and writing's times as the program's saved
//       output FILE says, when the video was written, the camera's rate by
//       its stamps, the frames that passed), in one PNG; prints where each
//       part went
//   demo-picture text SCALE TEXT OUT.ppm
//       TEXT as the report draws its captions, light on the report's
//       background, so a reader can compare the two pixel for pixel
//
// It needs only what building the program needs (Xlib, zlib), so a first run
// shows what the program did without an image toolkit installed.
#include "tools/demo_picture/avi_frames.h"
#include "tools/demo_picture/font.h"
#include "tools/demo_picture/program_output.h"
#include "tools/demo_picture/png_file.h"
#include "tools/demo_picture/ppm_file.h"
#include "tools/demo_picture/report.h"
#include "tools/demo_picture/timing_file.h"
#include "tools/demo_picture/window_grab.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

// More than any recording holds; a bound on what a broken file can make us read.
enum { MAX_FRAMES = 1000 };

static int Usage()
{
    fprintf(stderr,
            "usage: demo-picture grab WINDOW-ID OUT.ppm\n"
            "       demo-picture report VIDEO.avi TIMING.txt PATTERN.ppm OUT.png [LIVE.ppm]\n"
            "                    [--camera NAME] [--program-output FILE]\n"
            "       demo-picture text SCALE TEXT OUT.ppm\n");
    return 2;
}

static int Fail(const std::string &why)
{
    fprintf(stderr, "demo-picture: %s\n", why.c_str());
    return 1;
}

// When the file was last written, in local time with its zone's name.
static std::string WrittenAt(const char *path)
{
    struct stat st;
    struct tm local;
    char text[64];
    if (stat(path, &st) != 0 || !localtime_r(&st.st_mtime, &local) ||
        strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local) == 0)
        return "";
    return text;
}

static int Report(int argc, char **argv)
{
    // The four files, then the live view's grab and the options in any order.
    const char *live = nullptr, *output = nullptr, *camera = nullptr;
    for (int i = 6; i < argc; i++) {
        if (strcmp(argv[i], "--camera") == 0 && i + 1 < argc)
            camera = argv[++i];
        else if (strcmp(argv[i], "--program-output") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (!live && strncmp(argv[i], "--", 2) != 0)
            live = argv[i];
        else
            return Usage();
    }
    std::string error;
    ReportInput in;
    if (!ReadAviFrames(argv[2], MAX_FRAMES, &in.frames, &error) ||
        !ReadTimingFile(argv[3], MAX_FRAMES, &in.timing, &error) ||
        !ReadPpm(argv[4], &in.pattern, &error) || (live && !ReadPpm(live, &in.live, &error)) ||
        (output && !ReadProgramOutput(output, &in.facts.output, &error)))
        return Fail(error);
    if (in.frames.empty())
        return Fail(std::string(argv[2]) + ": the video holds no frames");
    if (in.timing.size() < in.frames.size())
        return Fail(std::string(argv[3]) + ": fewer frames than the video has");
    in.facts.camera = camera ? camera : "";
    in.facts.have_output = output != nullptr;
    in.facts.recorded = WrittenAt(argv[2]);
    Picture report;
    if (!MakeReport(in, stdout, &report, &error))
        return Fail(std::string(argv[2]) + ": " + error);
    if (!WritePng(argv[5], report, &error))
        return Fail(error);
    return 0;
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
    if (argc >= 6 && strcmp(argv[1], "report") == 0)
        return Report(argc, argv);
    if (argc == 5 && strcmp(argv[1], "text") == 0) {
        int scale = atoi(argv[2]);
        if (scale < 1 || scale > 8)
            return Fail(std::string("not a text scale (1 to 8): ") + argv[2]);
        std::string text = argv[3];
        Picture p = MakePicture((int)std::min<size_t>(text.size(), 1000) * GLYPH_ADVANCE * scale,
                                GLYPH_H * scale, kReportBackground);
        DrawText(p, 0, 0, text, scale, kReportText);
        if (!WritePpm(argv[4], p, &error))
            return Fail(error);
        return 0;
    }
    return Usage();
}
