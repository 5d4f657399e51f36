// Streaming from a V4L2 camera through libv4l2: mmap buffers, a grab that
// waits in poll with a bound, the frame held as 320 x 240 RGB, its stamp on
// the monotonic clock, and the counts of whole and damaged frames.
#ifndef LUMICOR_V4L2_STREAM_H
#define LUMICOR_V4L2_STREAM_H

#include <stddef.h>

struct FrameScaler;

enum { kV4l2Buffers = 4 };

struct V4l2Stream {
    int fd;
    int width, height;             // what libv4l2 delivers, RGB24
    int count;
    void *maps[kV4l2Buffers];
    size_t lengths[kV4l2Buffers];
    FrameScaler *scaler;           // its centred 4:3 part to 320 x 240
    unsigned char *held;           // the frame taken last, 320 x 240 RGB
    bool haveFrame;
    long long heldStamp;           // monotonic us
    long long whole, damaged;
    int boundMs;                   // a grab's own bound: ten periods
    bool gone;                     // the camera was unplugged
};

// Buffers requested, mapped and queued, and the stream on. 0, or -errno
// (EBUSY: another program streams from the camera).
int V4l2StreamStart(V4l2Stream *s, int fd, int width, int height, double framesPerSecond);
void V4l2StreamStop(V4l2Stream *s);

// As IidcBackend::PollImage (newest false) and CaptureNewest (true).
int V4l2StreamGrab(V4l2Stream *s, int timeoutMs, bool newest);

#endif
