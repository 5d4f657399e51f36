// Writes a picture as a PNG: 8-bit RGB, no interlace, one zlib stream.
#ifndef LUMICOR_TOOLS_PNG_FILE_H
#define LUMICOR_TOOLS_PNG_FILE_H

#include "tools/demo_picture/picture.h"

#include <string>

bool WritePng(const std::string &path, const Picture &p, std::string *error);

#endif
