// Opening a V4L2 capture device through libv4l2 and putting it in a mode.
#ifndef LUMICOR_V4L2_DEVICE_H
#define LUMICOR_V4L2_DEVICE_H

#include <stddef.h>
#include <stdint.h>

// A video capture device through libv4l2, non-blocking (grabs wait in
// poll, with a bound). -1 with errno when it cannot be opened or captures
// no video (ENODEV then).
int V4l2OpenCapture(const char *path);

// The first video capture device, /dev/video0 upward; its path is written
// to `path`. -1 when there is none.
int V4l2OpenFirst(char *path, size_t size);

// The camera's name and its driver's, from the device.
void V4l2CardName(int fd, char *card, size_t size);

// RGB24 at width x height (libv4lconvert converting from what the camera
// sends there) at framesPerSecond. 0, or -errno (EBUSY: another program
// streams from the camera).
int V4l2ApplyMode(int fd, int width, int height, double framesPerSecond);

struct V4l2Running {
    uint32_t fourcc;        // what the camera sends, as its driver says
    int sentWidth, sentHeight;
    uint32_t delivered;     // what libv4l2 hands over: RGB24 where it converts
    int width, height;
    double framesPerSecond; // 0 where the driver does not tell
};

// What the device runs in now. 0, or -errno.
int V4l2ReadRunning(int fd, V4l2Running *r);

#endif
