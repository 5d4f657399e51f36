#include "platform/camera_driver/v4l2/v4l2_stream.h"

#include "platform/camera_driver/1394Camera.h"
#include "platform/camera_driver/driver_clock.h"
#include "platform/camera_driver/frame_scaler.h"

#include <errno.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool Ioctl(V4l2Stream *s, unsigned long request, void *arg) {
    if (v4l2_ioctl(s->fd, request, arg) == 0) return true;
    if (errno == ENODEV) s->gone = true;
    return false;
}

bool Queue(V4l2Stream *s, unsigned index) {
    v4l2_buffer b;
    std::memset(&b, 0, sizeof b);
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = index;
    return Ioctl(s, VIDIOC_QBUF, &b);
}

// The buffer's stamp on the monotonic clock, by the clock its flags name.
// A stamp from the future, or not after the last one, is taken as now.
long long Stamp(const v4l2_buffer &b, long long previous) {
    long long us = (long long)b.timestamp.tv_sec * 1000000 + b.timestamp.tv_usec;
    long long now = DriverMonotonicUs();
    switch (b.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) {
    case V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC:
        return us > now || us <= previous ? now : us;
    case V4L2_BUF_FLAG_TIMESTAMP_UNKNOWN:
        // Drivers of old stamped with gettimeofday.
        return DriverStampFromWall(us, previous);
    }
    return now;  // copied from elsewhere: no camera time to go on
}

void Keep(V4l2Stream *s, const v4l2_buffer &b) {
    FrameScalerRun(s->scaler, (const uint8_t *)s->maps[b.index], s->held);
    s->heldStamp = Stamp(b, s->heldStamp);
    s->haveFrame = true;
}

bool Damaged(const V4l2Stream *s, const v4l2_buffer &b) {
    return (b.flags & V4L2_BUF_FLAG_ERROR) || b.bytesused < (unsigned)(s->width * s->height * 3);
}

// Waits until the camera has a frame, at most until deadline (monotonic
// us). False when the wait ran out.
bool Wait(V4l2Stream *s, long long deadline) {
    for (;;) {
        long long left = deadline - DriverMonotonicUs();
        if (left <= 0) return false;
        pollfd p = {s->fd, POLLIN, 0};
        int n = poll(&p, 1, (int)((left + 999) / 1000));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

int V4l2StreamStart(V4l2Stream *s, int fd, int width, int height, double framesPerSecond) {
    std::memset(s, 0, sizeof *s);
    s->fd = fd;
    s->width = width;
    s->height = height;
    s->boundMs = (int)std::ceil(10 * 1000.0 / (framesPerSecond > 0 ? framesPerSecond : 30));
    s->held = (unsigned char *)std::calloc(FRAME_WIDTH * FRAME_HEIGHT, 3);
    s->scaler = FrameScalerNew(width, height, FRAME_WIDTH, FRAME_HEIGHT);
    if (!s->held || !s->scaler) return -ENOMEM;
    v4l2_requestbuffers r;
    std::memset(&r, 0, sizeof r);
    r.count = kV4l2Buffers;
    r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    r.memory = V4L2_MEMORY_MMAP;
    if (v4l2_ioctl(fd, VIDIOC_REQBUFS, &r) != 0) return -errno;
    s->count = r.count > (unsigned)kV4l2Buffers ? (int)kV4l2Buffers : (int)r.count;
    for (int i = 0; i < s->count; i++) {
        v4l2_buffer b;
        std::memset(&b, 0, sizeof b);
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = (unsigned)i;
        if (v4l2_ioctl(fd, VIDIOC_QUERYBUF, &b) != 0) return -errno;
        void *m = v4l2_mmap(nullptr, b.length, PROT_READ, MAP_SHARED, fd, b.m.offset);
        if (m == MAP_FAILED) return -errno;
        s->maps[i] = m;
        s->lengths[i] = b.length;
        if (b.length < (size_t)width * height * 3) return -EINVAL;
        if (!Queue(s, (unsigned)i)) return -errno;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2_ioctl(fd, VIDIOC_STREAMON, &type) != 0) return -errno;
    return 0;
}

void V4l2StreamStop(V4l2Stream *s) {
    if (s->fd >= 0 && s->count && !s->gone) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        v4l2_ioctl(s->fd, VIDIOC_STREAMOFF, &type);
    }
    for (int i = 0; i < s->count; i++)
        if (s->maps[i]) v4l2_munmap(s->maps[i], s->lengths[i]);
    if (s->fd >= 0 && s->count && !s->gone) {
        v4l2_requestbuffers r;
        std::memset(&r, 0, sizeof r);
        r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        r.memory = V4L2_MEMORY_MMAP;
        v4l2_ioctl(s->fd, VIDIOC_REQBUFS, &r);
    }
    FrameScalerFree(s->scaler);
    std::free(s->held);
    std::memset(s, 0, sizeof *s);
    s->fd = -1;
}

// Frames are dequeued through libv4l2, which converts each as it comes:
// one flagged as an error, or short, is counted damaged and handed back
// unseen. libv4l2 hands back itself a frame it cannot convert and says
// EAGAIN; after a poll that saw a frame ready, that too was a damaged one.
int V4l2StreamGrab(V4l2Stream *s, int timeoutMs, bool newest) {
    if (!s->count) return CAM_NO_FRAME;
    if (s->gone) return CAM_GONE;
    long long deadline = DriverMonotonicUs() + 1000LL * (timeoutMs < 0 ? s->boundMs : timeoutMs);
    bool bad = false, ready = false;
    v4l2_buffer kept;
    bool haveKept = false;
    for (;;) {
        v4l2_buffer b;
        std::memset(&b, 0, sizeof b);
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(s, VIDIOC_DQBUF, &b)) {
            ready = false;
            if (Damaged(s, b)) {
                s->damaged++;
                bad = true;
                Queue(s, b.index);
                continue;
            }
            s->whole++;
            if (haveKept) Queue(s, kept.index);
            kept = b;
            haveKept = true;
            if (newest) continue;
            break;
        }
        if (s->gone) return CAM_GONE;
        if (errno != EAGAIN || ready) {
            s->damaged++;
            bad = true;
        }
        ready = false;
        // A grab for the newest takes what is queued, and waits only when
        // nothing was.
        if (haveKept) break;
        if (!Wait(s, deadline)) {
            // One last look: a frame may have come as the wait ended.
            if (DriverMonotonicUs() >= deadline) return bad ? CAM_BAD_FRAMES : CAM_NO_FRAME;
            continue;
        }
        ready = true;
    }
    Keep(s, kept);
    Queue(s, kept.index);  // a camera gone by now fails the next grab
    return 0;
}
