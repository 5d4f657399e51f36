// The recording command: 60 frames grabbed under alternating pattern halves,
// written to "input.avi".
#ifndef LUMICOR_RECORD_H
#define LUMICOR_RECORD_H

#include "platform/imaging/imaging.h"
#include "record/burst.h"
#include "record/feed/camera_feed.h"

extern ImgFile *VideoFile;

void RecordSequence(void);

// The loaded pattern as the window shows it, for CaptureBurst: whether its
// halves look alike there, and its fingerprint.
BurstPattern PatternShown(void);

#endif
