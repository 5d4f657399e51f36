// Binary PPM (P6, maxval 255): how the window grab waits for the report, and
// how the sample pattern is read.
#ifndef LUMICOR_TOOLS_PPM_FILE_H
#define LUMICOR_TOOLS_PPM_FILE_H

#include "tools/demo_picture/picture.h"

#include <string>

// Both return false and put the reason in *error.
bool ReadPpm(const std::string &path, Picture *out, std::string *error);
bool WritePpm(const std::string &path, const Picture &p, std::string *error);

#endif
