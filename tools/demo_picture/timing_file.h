// The pattern half of each frame, from a recording's input-timing.txt.
#ifndef LUMICOR_TOOLS_TIMING_FILE_H
#define LUMICOR_TOOLS_TIMING_FILE_H

#include <string>
#include <vector>

// halves[k] is the half frame k was taken under. False, with the reason in
// *error, when the file cannot be read or a line is not "frame half ...".
bool ReadFrameHalves(const std::string &path, std::vector<int> *halves, std::string *error);

#endif
