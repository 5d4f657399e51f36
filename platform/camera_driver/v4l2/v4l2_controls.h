// The camera's controls: the program's one control (the shutter) as the
// camera's exposure time, and every automatic feature taken to manual.
#ifndef LUMICOR_V4L2_CONTROLS_H
#define LUMICOR_V4L2_CONTROLS_H

struct IidcFeatureRange;

// The shutter is the exposure time at 20 us a step, as on the other
// backends (500: 10 ms); V4L2's exposure_time_absolute counts 100 us, so
// one of its units is five steps. Each returns 0 on success.
int V4l2ExposureRange(int fd, IidcFeatureRange *range);
int V4l2ExposureRead(int fd);
int V4l2ExposureAuto(int fd, int on);
int V4l2ExposureSet(int fd, unsigned short shutter);

// Auto exposure to manual, exposure priority off (so the rate holds in dim
// light), auto gain, auto white balance and autofocus off, each at the
// value it has now. Power-line frequency stays as the user set it. Returns
// the CAM_FEATURE_* bits of those that stay automatic; the ones without a
// bit are said here, once each.
unsigned long V4l2FeaturesManual(int fd);

#endif
