// LUMICOR_CAMERA=list for V4L2 cameras: each video capture device, the
// value that names it, what it sends (formats, sizes, rates, as its driver
// lists them) and "*" at what the program would run it in, found by
// setting it up as the program would, short of streaming.
#include "platform/camera_driver/iidc_backend.h"

#include "platform/camera_driver/mode_line.h"
#include "platform/camera_driver/v4l2/v4l2_device.h"
#include "platform/camera_driver/v4l2/v4l2_modes.h"

#include <errno.h>
#include <libv4l2.h>
#include <linux/videodev2.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Stars go by what the camera itself sends, not by the RGB24 that libv4l2 hands over. A null pick,
// when the mode could not be set or read back, leaves the line without stars.
void SizeLine(int fd, uint32_t fourcc, int w, int h, const V4l2Running *pick) {
    bool mine = pick && pick->fourcc == fourcc && pick->sentWidth == w && pick->sentHeight == h;
    char name[8];
    V4l2FormatName(fourcc, name);
    std::printf("  %c %d x %d %s: ", mine ? '*' : ' ', w, h, name);
    v4l2_frmivalenum iv;
    for (unsigned i = 0; i < kV4l2MostEntries; i++) {
        std::memset(&iv, 0, sizeof iv);
        iv.index = i;
        iv.pixel_format = fourcc;
        iv.width = (uint32_t)w;
        iv.height = (uint32_t)h;
        // Ends at the first index the driver refuses, at a range instead of single rates, or at a
        // zero numerator, which the division below could not take.
        if (v4l2_ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0 ||
            iv.type != V4L2_FRMIVAL_TYPE_DISCRETE || !iv.discrete.numerator)
            break;
        double fps = (double)iv.discrete.denominator / iv.discrete.numerator;
        char rate[32];
        FormatFrameRate(fps, rate);
        // Rates closer than 0.001 count as one, so 1001/30000 s, about 29.97, is not taken for 30.
        bool at = mine && std::fabs(fps - pick->framesPerSecond) < 1e-3;
        std::printf("%s%s%s", i ? ", " : "", rate, at ? "*" : "");
    }
    std::printf(" frames/s\n");
}

void ListCamera(int fd, const char *path) {
    char card[64];
    V4l2CardName(fd, card, sizeof card);
    std::printf("V4L2 camera: %s, LUMICOR_CAMERA=v4l2:%s\n", card, path);
    V4l2Offer offers[kV4l2MaxOffers];
    int n = V4l2ReadOffers(fd, offers, kV4l2MaxOffers, nullptr);
    V4l2Pick pick;
    V4l2Running running;
    bool known = false, busy = false;
    // The same request V4l2Backend starts from. The mode is set before the sizes are listed, so
    // the star can show what the driver accepted, not just what was picked.
    if (V4l2ChooseMode(offers, n, 320, 240, 30, &pick) >= 0) {
        int r = V4l2ApplyMode(fd, offers[pick.offer].width, offers[pick.offer].height,
                              pick.framesPerSecond);
        busy = r == -EBUSY;
        // running is filled only once the mode is set, and is used below only where known is true.
        known = r == 0 && V4l2ReadRunning(fd, &running) == 0;
    }
    v4l2_fmtdesc f;
    for (unsigned i = 0; i < kV4l2MostEntries; i++) {
        std::memset(&f, 0, sizeof f);
        f.index = i;
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver ends the list by refusing an index; the loop's bound stops one that never
        // does.
        if (v4l2_ioctl(fd, VIDIOC_ENUM_FMT, &f) != 0) break;
        if (f.flags & V4L2_FMT_FLAG_EMULATED) continue;  // libv4lconvert's, not the camera's
        v4l2_frmsizeenum s;
        for (unsigned j = 0; j < kV4l2MostEntries; j++) {
            std::memset(&s, 0, sizeof s);
            s.index = j;
            s.pixel_format = f.pixelformat;
            if (v4l2_ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &s) != 0 ||
                s.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                break;
            SizeLine(fd, f.pixelformat, (int)s.discrete.width, (int)s.discrete.height,
                     known ? &running : nullptr);
        }
    }
    // A mode that fails for a reason other than busy gets no line here, only a list without stars.
    if (n == 0) std::printf("    (none of these can be shown)\n");
    else if (busy) std::printf("    (in use by another program: its mode cannot be chosen now)\n");
}

}  // namespace

int ListV4l2Cameras() {
    int found = 0;
    char path[32];
    // The same 64 numbers V4l2OpenFirst tries, but without stopping at the first camera. Each
    // device is closed before the next is opened, so one at a time is held.
    for (int i = 0; i < 64; i++) {
        std::snprintf(path, sizeof path, "/dev/video%d", i);
        int fd = V4l2OpenCapture(path);
        if (fd < 0) continue;
        ListCamera(fd, path);
        v4l2_close(fd);
        found++;
    }
    std::fflush(stdout);
    return found;
}
