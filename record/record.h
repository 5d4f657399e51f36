// The recording command: 60 frames grabbed under alternating pattern halves,
// written to "input.avi".
#ifndef LUMICOR_RECORD_H
#define LUMICOR_RECORD_H

#include "platform/imaging/imaging.h"
#include "record/burst.h"

extern ImgFile *VideoFile;

// The window's event pump. A recording runs inside a window callback; every
// wait of its capture calls the pump first, so that the window's queued
// events (Esc above all) are still served. The app sets it at start-up;
// while it is null the capture serves nothing.
extern void (*RecordingEventPump)(void);

void RecordSequence(void);

// The loaded pattern as the window shows it, for CaptureBurst: whether its
// halves look alike there, and its fingerprint.
BurstPattern PatternShown(void);

#endif
