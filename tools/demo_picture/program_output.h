// What the program said about a recording, read from its saved output (the
// run scripts keep it as lumicor-output.txt): the times it printed for the
// capture and the writing, and the camera's mode when it runs in another
// than the one it asks for.
#ifndef LUMICOR_TOOLS_PROGRAM_OUTPUT_H
#define LUMICOR_TOOLS_PROGRAM_OUTPUT_H

#include <string>

struct ProgramOutput {
    bool have_capture = false, have_write = false;
    double capture_s = 0, write_s = 0;  // the last written recording's, as printed
    std::string mode;  // "640 x 480 Mono8, 30 frames/s, scaled to 320 x 240"; empty: as asked
};

// False, with the reason in *error, when the file cannot be read. Only its
// first PROGRAM_OUTPUT_MAX_BYTES are read: the program says little.
bool ReadProgramOutput(const std::string &path, ProgramOutput *out, std::string *error);

enum { PROGRAM_OUTPUT_MAX_BYTES = 1 << 20 };

#endif
