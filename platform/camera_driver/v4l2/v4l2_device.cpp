/*
 * Opens V4L2 nodes through libv4l2, keeps those that can stream captured video, sets a size and
 * rate, and reads back what the driver settled on. The order is open, apply, read, since a driver
 * may adjust what it is asked for. No state is kept here between calls: the mode lives in the
 * device behind the descriptor, which the caller owns and closes with v4l2_close.
 */
#include "platform/camera_driver/v4l2/v4l2_device.h"

#include "platform/camera_driver/camera_claims.h"

#include <errno.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool Captures(int fd) {
    v4l2_capability cap;
    std::memset(&cap, 0, sizeof cap);
    if (v4l2_ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return false;
    // capabilities covers the whole device and device_caps this node alone, so the narrower word
    // is used where the driver fills it; otherwise a metadata node could pass for video.
    uint32_t caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// An errno of 0 would turn a failed call into 0, which callers read as success, so it becomes
// -EIO.
int Fail(int error) { return error ? -error : -EIO; }

}  // namespace

int V4l2OpenCapture(const char *path) {
    int fd = v4l2_open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (Captures(fd)) return fd;
    // A UVC camera's second node carries metadata, not video.
    v4l2_close(fd);
    // Set after the close, which may change errno itself.
    errno = ENODEV;
    return -1;
}

int V4l2OpenFirst(char *path, size_t size) {
    for (int n = 0; n < 64; n++) {
        std::snprintf(path, size, "/dev/video%d", n);
        int fd = V4l2OpenCapture(path);
        if (fd >= 0) return fd;
    }
    return -1;
}

void V4l2CardName(int fd, char *card, size_t size) {
    v4l2_capability cap;
    std::memset(&cap, 0, sizeof cap);
    if (v4l2_ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) {
        std::snprintf(card, size, "?");
        return;
    }
    // The precisions match the fixed sizes of the two fields, so a name that fills its field
    // without a terminator is not overrun.
    std::snprintf(card, size, "%.32s (%.16s)", (const char *)cap.card, (const char *)cap.driver);
}

int V4l2ApplyMode(int fd, int width, int height, double framesPerSecond) {
    v4l2_format f;
    std::memset(&f, 0, sizeof f);
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = (uint32_t)width;
    f.fmt.pix.height = (uint32_t)height;
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    // The format goes before the rate because setting it may change the frame interval.
    if (v4l2_ioctl(fd, VIDIOC_S_FMT, &f) != 0) return Fail(errno);
    // A size whose driver lists no rate runs at the driver's own.
    if (!ClaimRateTrue(framesPerSecond)) return 0;
    v4l2_streamparm p;
    std::memset(&p, 0, sizeof p);
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Whole rates as 1/fps; others in thousandths, never a term of 0.
    bool whole = std::floor(framesPerSecond) == framesPerSecond;
    // 30 becomes 1/30 s; 7.5 becomes 1000/7500 s.
    p.parm.capture.timeperframe.numerator = whole ? 1 : 1000;
    double denominator = std::round(framesPerSecond * p.parm.capture.timeperframe.numerator);
    p.parm.capture.timeperframe.denominator = denominator < 1 ? 1 : (uint32_t)denominator;
    // Only a busy device fails here; after other errors the size stands and the rate is the
    // driver's, for V4l2ReadRunning to read back.
    if (v4l2_ioctl(fd, VIDIOC_S_PARM, &p) != 0 && errno == EBUSY) return -EBUSY;
    return 0;
}

int V4l2ReadRunning(int fd, V4l2Running *r) {
    std::memset(r, 0, sizeof *r);
    v4l2_format f;
    std::memset(&f, 0, sizeof f);
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2_ioctl(fd, VIDIOC_G_FMT, &f) != 0) return Fail(errno);
    r->delivered = f.fmt.pix.pixelformat;
    r->width = (int)f.fmt.pix.width;
    r->height = (int)f.fmt.pix.height;
    // libv4l2 answers with the format it converts to; the driver itself,
    // asked past libv4l2, with what the camera sends.
    v4l2_format sent;
    std::memset(&sent, 0, sizeof sent);
    sent.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (ioctl(fd, VIDIOC_G_FMT, &sent) == 0) {
        r->fourcc = sent.fmt.pix.pixelformat;
        r->sentWidth = (int)sent.fmt.pix.width;
        r->sentHeight = (int)sent.fmt.pix.height;
    } else {
        r->fourcc = r->delivered;
        r->sentWidth = r->width;
        r->sentHeight = r->height;
    }
    v4l2_streamparm p;
    std::memset(&p, 0, sizeof p);
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2_ioctl(fd, VIDIOC_G_PARM, &p) == 0) {
        const v4l2_fract &t = p.parm.capture.timeperframe;
        // The interval is seconds per frame, so the rate is its inverse: 1001/30000 s gives about
        // 29.97. A zero term gives 0 without a division.
        double fps = t.numerator && t.denominator ? (double)t.denominator / t.numerator : 0;
        // 0/0 is a driver that does not tell; anything else untrue is said.
        if (ClaimRateTrue(fps))
            r->framesPerSecond = fps;
        else if (t.numerator || t.denominator)
            SayClaimOnce("v4l2: the driver says it sends a frame every %u/%u s; taken as "
                         "unknown", t.numerator, t.denominator);
    }
    return 0;
}
