// Reads frames back from an uncompressed 24-bit AVI 1.0 file of the layout
// platform/imaging/avi_layout.h describes: the first video stream's
// BITMAPINFOHEADER, then the frame chunks of the 'movi' list in file order.
#ifndef LUMICOR_TOOLS_AVI_FRAMES_H
#define LUMICOR_TOOLS_AVI_FRAMES_H

#include "tools/demo_picture/picture.h"

#include <string>
#include <vector>

// The largest frame side read: the program records 320 x 240, and a report
// of larger frames must still fit in memory.
enum { AVI_MAX_SIDE = 4096 };

// Up to max_frames frames, each top-down RGB. False, with the reason in
// *error, for a file that is not such an AVI or is cut short.
bool ReadAviFrames(const std::string &path, int max_frames, std::vector<Picture> *frames,
                   std::string *error);

#endif
