// The recording command: 60 frames grabbed under alternating pattern halves,
// written to "input.avi".
#ifndef LUMICOR_RECORD_H
#define LUMICOR_RECORD_H

#include "platform/imaging/imaging.h"

extern ImgFile *VideoFile;

void RecordSequence(void);

#endif
