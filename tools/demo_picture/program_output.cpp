/*
 * Scans the saved output line by line, holding the latest capture and writing times as pending
 * values. They reach the result only when a line says the AVI file was created, and a new
 * capture's opening line discards them. The camera's mode is picked up separately, from whichever
 * matching line comes last.
 */
#include "tools/demo_picture/program_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The seconds in "imagens capturadas: tempo = 2.683000 segundos ".
bool Seconds(const std::string &line, const char *lead, double *s)
{
    if (line.compare(0, strlen(lead), lead) != 0)
        return false;
    const char *start = line.c_str() + strlen(lead);
    char *end;
    double v = strtod(start, &end);
    // For "2.683000 segundos " strtod stops at the space, where the unit must follow. The range
    // test is written as a negation so that NaN fails it too.
    if (end == start || strncmp(end, " segundos", 9) != 0 || !(v >= 0 && v < 1e6))
        return false;
    *s = v;
    return true;
}

}  // namespace

bool ReadProgramOutput(const std::string &path, ProgramOutput *out, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open";
        return false;
    }
    *out = ProgramOutput();
    std::string text(PROGRAM_OUTPUT_MAX_BYTES, '\0');
    in.read(&text[0], (std::streamsize)text.size());
    text.resize((size_t)in.gcount());
    const std::string runs_at = "; it runs at ";
    std::istringstream lines(text);
    // input.avi is the last recording that wrote one: a later one that
    // failed printed its capture's time too, and left the video as it was.
    double capture = -1, write = -1;
    for (std::string line; std::getline(lines, line);) {
        double s;
        if (line.compare(0, 20, "capturando imagens..") == 0)
            capture = write = -1;
        else if (Seconds(line, "imagens capturadas: tempo = ", &s))
            capture = s;
        else if (Seconds(line, "imagens gravadas: tempo = ", &s))
            write = s;
        else if (line == "AVI file created.") {
            // A time still at -1 was not printed for this recording, and its flag stays false.
            out->have_capture = capture >= 0;
            out->have_write = write >= 0;
            out->capture_s = capture;
            out->write_s = write;
        }
        size_t at = line.find(runs_at);
        // The prefix test comes first, so back() is not called on an empty line. The mode is the
        // text between "; it runs at " and the final full stop.
        if (line.compare(0, 18, "The camera has no ") == 0 && at != std::string::npos &&
            line.back() == '.')
            out->mode = line.substr(at + runs_at.size(), line.size() - 1 - at - runs_at.size());
    }
    return true;
}
