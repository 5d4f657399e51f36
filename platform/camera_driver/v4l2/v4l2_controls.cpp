#include "platform/camera_driver/v4l2/v4l2_controls.h"

#include "platform/camera_driver/1394Camera.h"
#include "platform/camera_driver/iidc_backend.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <cstdio>
#include <cstring>

namespace {

const int kStepsPerUnit = 5;  // 100 us of exposure_time_absolute in 20 us steps

bool Query(int fd, unsigned id, v4l2_queryctrl *q) {
    std::memset(q, 0, sizeof *q);
    q->id = id;
    return v4l2_ioctl(fd, VIDIOC_QUERYCTRL, q) == 0 && !(q->flags & V4L2_CTRL_FLAG_DISABLED);
}

bool Get(int fd, unsigned id, int *value) {
    v4l2_control c = {id, 0};
    if (v4l2_ioctl(fd, VIDIOC_G_CTRL, &c) != 0) return false;
    *value = c.value;
    return true;
}

bool Set(int fd, unsigned id, int value) {
    v4l2_control c = {id, value};
    return v4l2_ioctl(fd, VIDIOC_S_CTRL, &c) == 0;
}

bool MenuHas(int fd, unsigned id, int item) {
    v4l2_querymenu m;
    std::memset(&m, 0, sizeof m);
    m.id = id;
    m.index = (unsigned)item;
    return v4l2_ioctl(fd, VIDIOC_QUERYMENU, &m) == 0;
}

// Auto exposure can go to manual: the camera lists a manual mode, or has
// no auto exposure at all.
bool ExposureCanBeManual(int fd) {
    v4l2_queryctrl q;
    if (!Query(fd, V4L2_CID_EXPOSURE_AUTO, &q)) return true;
    return MenuHas(fd, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL);
}

struct Automatic {
    unsigned id;         // the automatic control
    int manual;          // its setting that leaves the picture alone
    unsigned valueId;    // the value it drove, written back after; 0: none
    unsigned long bit;   // CAM_FEATURE_* when it stays automatic; 0: said here
    const char *line;    // said when it stays on and has no bit
};

const Automatic kAutomatic[] = {
    {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, V4L2_CID_EXPOSURE_ABSOLUTE,
     CAM_FEATURE_EXPOSURE, nullptr},
    {V4L2_CID_EXPOSURE_AUTO_PRIORITY, 0, 0, 0,
     "The camera's exposure priority cannot be switched off; its rate may drop in dim light.\n"},
    {V4L2_CID_AUTOGAIN, 0, V4L2_CID_GAIN, CAM_FEATURE_GAIN, nullptr},
    {V4L2_CID_AUTO_WHITE_BALANCE, 0, V4L2_CID_WHITE_BALANCE_TEMPERATURE,
     CAM_FEATURE_WHITE_BALANCE, nullptr},
    {V4L2_CID_FOCUS_AUTO, 0, V4L2_CID_FOCUS_ABSOLUTE, 0,
     "The camera's autofocus cannot be switched off; its focus may change on its own.\n"},
};

// True when the feature is manual now (or absent).
bool ToManual(int fd, const Automatic &a) {
    v4l2_queryctrl q;
    int now = 0;
    if (!Query(fd, a.id, &q) || !Get(fd, a.id, &now)) return true;
    if (now == a.manual) return true;
    if (q.type == V4L2_CTRL_TYPE_MENU && !MenuHas(fd, a.id, a.manual)) return false;
    // Read while automatic: the value the camera arrived at.
    int value = 0;
    bool known = a.valueId && Get(fd, a.valueId, &value);
    if (!Set(fd, a.id, a.manual)) return false;
    // Written back for a camera that drops to a default on leaving auto.
    if (known) Set(fd, a.valueId, value);
    return true;
}

}  // namespace

int V4l2ExposureRange(int fd, IidcFeatureRange *range) {
    *range = IidcFeatureRange{0, 0, 0, 0};
    v4l2_queryctrl q;
    if (!Query(fd, V4L2_CID_EXPOSURE_ABSOLUTE, &q)) return 0;
    long lo = (long)q.minimum * kStepsPerUnit, hi = (long)q.maximum * kStepsPerUnit;
    range->present = 1;
    range->manual = ExposureCanBeManual(fd);
    range->minValue = (unsigned short)(lo < 1 ? 1 : lo > 0xFFFF ? 0xFFFF : lo);
    range->maxValue = (unsigned short)(hi < 1 ? 1 : hi > 0xFFFF ? 0xFFFF : hi);
    return 0;
}

int V4l2ExposureRead(int fd) {
    int value;
    return Get(fd, V4L2_CID_EXPOSURE_ABSOLUTE, &value) ? 0 : -1;
}

int V4l2ExposureAuto(int fd, int on) {
    v4l2_queryctrl q;
    if (!Query(fd, V4L2_CID_EXPOSURE_AUTO, &q)) return on ? -1 : 0;
    int mode = V4L2_EXPOSURE_MANUAL;
    if (on) {
        mode = MenuHas(fd, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO) ? V4L2_EXPOSURE_AUTO
                                                                      : V4L2_EXPOSURE_APERTURE_PRIORITY;
    }
    return Set(fd, V4L2_CID_EXPOSURE_AUTO, mode) ? 0 : -1;
}

int V4l2ExposureSet(int fd, unsigned short shutter) {
    v4l2_queryctrl q;
    if (!Query(fd, V4L2_CID_EXPOSURE_ABSOLUTE, &q)) return -1;
    int units = (shutter + kStepsPerUnit / 2) / kStepsPerUnit;
    if (units < q.minimum) units = q.minimum;
    if (units > q.maximum) units = q.maximum;
    return Set(fd, V4L2_CID_EXPOSURE_ABSOLUTE, units) ? 0 : -1;
}

unsigned long V4l2FeaturesManual(int fd) {
    unsigned long automatic = 0;
    for (const Automatic &a : kAutomatic) {
        if (ToManual(fd, a)) continue;
        automatic |= a.bit;
        if (a.line) std::printf("%s", a.line);
    }
    std::fflush(stdout);
    return automatic;
}
