// The one line a backend says when its camera runs in anything but what the
// program asks for (IIDC format 0 mode 1, 320 x 240 YUV 4:2:2, at 30
// frames/s): what it runs at instead, and whether its frames are scaled.
#ifndef LUMICOR_MODE_LINE_H
#define LUMICOR_MODE_LINE_H

// A rate as people write it: "30", "3.75", "1.875", "7.5"; at most three
// decimals, none that are zero. `out` holds 32 bytes.
void FormatFrameRate(double framesPerSecond, char *out);

// Prints, on standard output: "The camera has no 320 x 240 YUV 4:2:2 mode at
// 30 frames/s; it runs at <mode>, <rate> frames/s, scaled to 320 x 240."
// `mode` names what the camera sends ("640 x 480 Mono8"); the scaling part
// is left out when the centred 4:3 part of width x height is 320 x 240.
void SayCameraMode(const char *mode, double framesPerSecond, int width, int height);

#endif
