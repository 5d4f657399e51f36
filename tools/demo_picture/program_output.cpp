#include "tools/demo_picture/program_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// The seconds in "imagens capturadas: tempo = 2.683000 segundos ".
bool Seconds(const std::string &line, const char *lead, double *s)
{
    if (line.compare(0, strlen(lead), lead) != 0)
        return false;
    const char *start = line.c_str() + strlen(lead);
    char *end;
    double v = strtod(start, &end);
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
    size_t read = 0;
    const std::string runs_at = "; it runs at ";
    for (std::string line; read < PROGRAM_OUTPUT_MAX_BYTES && std::getline(in, line);) {
        read += line.size() + 1;
        // A later recording's times replace an earlier one's: input.avi is the last.
        if (Seconds(line, "imagens capturadas: tempo = ", &out->capture_s))
            out->have_capture = true;
        else if (Seconds(line, "imagens gravadas: tempo = ", &out->write_s))
            out->have_write = true;
        size_t at = line.find(runs_at);
        if (line.compare(0, 18, "The camera has no ") == 0 && at != std::string::npos &&
            line.back() == '.')
            out->mode = line.substr(at + runs_at.size(), line.size() - 1 - at - runs_at.size());
    }
    return true;
}
