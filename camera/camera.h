// The process's one camera and the frame stores sized from it.
#ifndef LUMICOR_CAMERA_H
#define LUMICOR_CAMERA_H

#include "platform/camera_driver/1394Camera.h"
#include "platform/imaging/imaging.h"

extern C1394Camera Camera;           // built before main, destroyed at exit
extern ImgImage *FrameImage;         // one frame, RGB planes
extern unsigned char *DisplayBuffer; // last grabbed frame, bottom row first

// Opens the first camera in format 0, mode 1, rate 4 and creates FrameImage
// and DisplayBuffer. 1 on success, 0 after printing why it failed.
int StartCamera(void);

// How long a recording may run: 20 s, or for a camera slower than 12
// frames/s, 240 of its frame periods (four a frame, room for retakes), but
// never more than 120 s. framesPerSecond 0 (not known): 20 s.
enum { RECORDING_BOUND_S = 20, RECORDING_BOUND_MAX_S = 120 };
long long RecordingBoundUs(double framesPerSecond);

#endif
